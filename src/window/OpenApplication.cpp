#include "window/OpenApplication.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct THeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};

std::vector<THeldMessage> held;
QtMessageHandler passOn = nullptr;

void PassOnHeld()
{
    for (const THeldMessage& message : held) {
        const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                         message.category.c_str());
        passOn(message.type, context, message.text);
    }
    held.clear();
}

std::string NoDisplayLine()
{
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (x11.isEmpty() && wayland.isEmpty())
        return "kavora-radio: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
    return "kavora-radio: cannot open the window on the display \"" + (x11.isEmpty() ? wayland : x11).toStdString()
        + "\"\n";
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // Qt found no display it could use and would abort next. Why, in
        // Qt's words, only for troubleshooting.
        if (qEnvironmentVariable("KAVORA_DEBUG") == QLatin1String("1"))
            PassOnHeld();
        std::fputs(NoDisplayLine().c_str(), stderr);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    held.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                    context.category ? context.category : "", context.line, text});
}

} // namespace

std::unique_ptr<TApplication> OpenApplication(int argc, char** argv)
{
    // The program takes no options: Qt's own (-reverse, -style, -platform,
    // -qwindowgeometry ...) and the web engine's would change it, so Qt
    // sees only the program's name.
    static char name[] = "kavora-radio";
    static int qtArgc = 1;
    static char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : name, nullptr};
    // That they were given, the launcher has said (launcher/IgnoredWords.h).

    passOn = qInstallMessageHandler(HoldMessage);
    auto application = std::make_unique<TApplication>(qtArgc, qtArgv);
    qInstallMessageHandler(passOn);
    PassOnHeld();
    return application;
}
