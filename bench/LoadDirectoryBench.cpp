// Time to fill the station list from a local copy of 1 000, 10 000 and
// 100 000 entries, through the window's own LoadDirectory: first with the
// window hidden offscreen (the cost of the rows alone), then with the window
// shown on a private X server, where every repaint of the list is real. The
// shown case runs in a child process of this program on its own Xvfb.
#include "window/ErrorHandler.h"
#include "support/Fakes.h"
#include "support/ListRows.h"
#include "Main.h"
#include "window/StationView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kShownFlag = "--shown";

QByteArray Directory(int entries)
{
    QByteArray file = "[INFO]\r\nVerzija=v1.1\r\n";
    const char* sections[] = {"BiH", "CG", "CRO", "MK", "SLO", "SRB", "OSTALI"};
    for (int s = 0; s < 7; ++s) {
        file += QByteArray("[") + sections[s] + "]\r\n";
        for (int i = s; i < entries; i += 7)
            file +=
                "Radio " + QByteArray::number(i) + "=http://stream.example/" + QByteArray::number(i) + "?id#1|128k\r\n";
    }
    return file;
}

template <typename Fill>
double MedianMs(int runs, Fill fill)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        fill();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The way the list used to be filled: one row at a time, the pending events
// (and so a repaint of the shown list) after each, into a list of widget
// items beside the window's. The baseline for 1 000 rows.
void FillRowByRow(TRadio& radio, int entries)
{
    QTreeWidget list(radio.Lista->parentWidget());
    list.setGeometry(radio.Lista->geometry());
    list.show();
    for (int i = 0; i < entries; ++i) {
        auto* item = new QTreeWidgetItem(&list);
        item->setIcon(0, radio.Slicice.value(0));
        item->setText(0, QStringLiteral("Radio %1").arg(i));
        item->setText(1, QStringLiteral("http://stream.example/%1?id=1").arg(i));
        QCoreApplication::processEvents();
    }
}

// The longest stretch without a turn of the event loop while `run` runs: a
// 1 ms timer notes the gap between its ticks.
template <typename Run>
double LongestGapMs(Run run)
{
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    sinceTick.start();
    probe.start();
    run();
    longest = std::max(longest, sinceTick.elapsed());
    return double(longest);
}

// The window's load of every section, until the list holds them all.
void LoadWhole(TRadio& radio)
{
    bool whole = false;
    QEventLoop wait;
    const auto connection = QObject::connect(&radio, &TRadio::ListLoaded, &wait, [&] {
        whole = true;
        wait.quit();
    });
    radio.LoadDirectory();
    if (!whole)
        wait.exec();
    QObject::disconnect(connection);
}

void WaitUntilExposed(TRadio& radio)
{
    QElapsedTimer waited;
    waited.start();
    while (!(radio.windowHandle() && radio.windowHandle()->isExposed()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

int Measure(bool shown)
{
    const char* where = shown ? "window shown, Xvfb" : "window hidden, offscreen";
    QTemporaryDir dir;
    double previous = 0;
    for (int entries : {1000, 10000, 100000}) {
        const QString path = dir.filePath(QStringLiteral("lista.dat"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(Directory(entries));
        file.close();
        TFakes fakes;
        const auto radioStarted = StartedRadio(FakePlatform(path, fakes));
        TRadio& radio = *radioStarted;
        if (RowCount(*radio.Lista) != entries)
            return 1;
        if (shown) {
            radio.show();
            WaitUntilExposed(radio);
            if (!radio.windowHandle()->isExposed())
                return 1;
        }
        // Small loads take a few milliseconds: more runs keep their median steady.
        const int runs = shown ? (entries >= 100000 ? 3 : 7) : (entries >= 100000 ? 3 : entries >= 10000 ? 9 : 31);
        const double ms = MedianMs(runs, [&] { LoadWhole(radio); });
        QString peer = QStringLiteral("-"), ratio = QStringLiteral("-");
        if (shown && entries == 1000) {
            const double rowByRow = MedianMs(1, [&] { FillRowByRow(radio, entries); });
            peer = QString::number(rowByRow, 'f', 1);
            ratio = QString::number(ms / rowByRow, 'f', 3);
        }
        QString goal = QStringLiteral("-");
        if (shown && entries == 1000)
            goal = QStringLiteral("<= 300 ms");
        else if (shown && entries == 10000)
            goal = QStringLiteral("<= 1500 ms");
        else if (!shown && entries == 10000)
            goal = QStringLiteral("<= 150 ms");
        std::printf("BENCH\tLoadDirectory %d entries, %s (ms, median of %d%s)\t%.1f\t%s\t%s\t%s\n", entries, where,
                    runs, peer == QStringLiteral("-") ? "" : "; peer: a row at a time", ms, qPrintable(peer),
                    qPrintable(ratio), qPrintable(goal));
        if (previous > 0)
            std::printf("BENCH\tLoadDirectory growth 10x entries, %s (time ratio)\t%.2f\t-\t-\t<= 11\n", where,
                        ms / previous);
        previous = ms;
        if (entries == 100000)
            std::printf("BENCH\tLongest wait for pending events during a 100000-entry load, %s (ms)\t%.0f\t-\t-\t"
                        "<= 16 ms\n",
                        where, LongestGapMs([&] { LoadWhole(radio); }));
        std::fflush(stdout);
    }
    return 0;
}

// The shown case: this program again, on an X server of its own (a free
// display that Xvfb picks itself), its figures passed through.
int MeasureShownOnXvfb(const QString& self)
{
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    if (!xvfb.waitForStarted(5000) || !xvfb.waitForReadyRead(10000)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine().trimmed());
    QProcess shown;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    shown.setProcessEnvironment(env);
    shown.setProcessChannelMode(QProcess::ForwardedChannels);
    shown.start(self, {QString::fromLatin1(kShownFlag)});
    const bool done = shown.waitForFinished(600000);
    const int status = done && shown.exitStatus() == QProcess::NormalExit ? shown.exitCode() : 1;
    xvfb.terminate();
    if (!xvfb.waitForFinished(3000))
        xvfb.kill();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const bool shown = argc > 1 && std::strcmp(argv[1], kShownFlag) == 0;
    if (!shown)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    if (shown)
        return Measure(true);
    const int hidden = Measure(false);
    return MeasureShownOnXvfb(QCoreApplication::applicationFilePath()) || hidden;
}
