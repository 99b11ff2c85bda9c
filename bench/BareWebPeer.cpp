// The peer the web bench measures the program against: a bare QWebEngineView
// on a page, the size of the program's page, and libmpv playing a stream once
// a line "play ADDRESS" arrives on stdin. Nothing of the program is linked in.
#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>
#include <mpv/client.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PAGE_URL\n", argv[0]);
        return 2;
    }
    // What any QtWebEngine program needs here: no sandbox as root, shared GL contexts.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);

    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("Bare web peer"));
    view.resize(596, 421);
    view.show();
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));

    mpv_handle* mpv = nullptr;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char line[4096];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            commands.setEnabled(false);
            return;
        }
        QString command = QString::fromLocal8Bit(line).trimmed();
        if (!command.startsWith(QLatin1String("play ")) || mpv != nullptr)
            return;
        const QByteArray address = command.mid(5).toUtf8();
        mpv = mpv_create();
        mpv_set_option_string(mpv, "vid", "no");
        mpv_set_option_string(mpv, "terminal", "no");
        mpv_initialize(mpv);
        const char* load[] = {"loadfile", address.constData(), nullptr};
        mpv_command(mpv, load);
    });

    const int status = application.exec();
    if (mpv != nullptr)
        mpv_terminate_destroy(mpv);
    return status;
}
