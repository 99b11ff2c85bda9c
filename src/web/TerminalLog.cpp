#include "web/TerminalLog.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <cstdio>
#include <cstring>

namespace {

// Categories that only ever carry the engine's own talk. "js" holds the
// console messages of the pages the web pane shows.
constexpr const char* kChattyCategories[] = {"js", "qt.webengine", "qt.webenginecontext"};

// The engine's lines in the default category, from its start-up.
constexpr const char* kChattyLines[] = {"Sandboxing disabled by user."};

bool InCategory(const char* category, const char* family)
{
    const std::size_t length = std::strlen(family);
    return std::strncmp(category, family, length) == 0 && (category[length] == '\0' || category[length] == '.');
}

QtMessageHandler forward = nullptr;

void DropChatter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (IsEngineChatter(type, context.category, message))
        return;
    if (forward != nullptr)
        forward(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

bool IsEngineChatter(QtMsgType type, const char* category, const QString& message)
{
    if (type == QtFatalMsg)
        return false;
    const char* name = category != nullptr ? category : "default";
    for (const char* family : kChattyCategories)
        if (InCategory(name, family))
            return true;
    if (std::strcmp(name, "default") == 0)
        for (const char* line : kChattyLines)
            if (message == QLatin1String(line))
                return true;
    return false;
}

bool TerminalDebugRequested() { return qgetenv("KAVORA_DEBUG") == "1"; }

void QuietTerminal()
{
    if (TerminalDebugRequested())
        return;
    // Chromium logs to stderr from every process of the engine; only what
    // ends it (a fatal error) still comes through.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --log-level=3").trimmed());
    // The PipeWire client library, tried by the sound output before
    // PulseAudio, warns of its missing client.conf at every start of playback.
    if (!qEnvironmentVariableIsSet("PIPEWIRE_DEBUG"))
        qputenv("PIPEWIRE_DEBUG", "0");
    forward = qInstallMessageHandler(DropChatter);
}
