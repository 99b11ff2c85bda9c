// Which messages are the web engine's talk, kept off the terminal, and which
// are ours and still shown.
#include "web/TerminalLog.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(TerminalLog, EngineTalkIsToldFromOurOwnMessages)
{
    const struct {
        QtMsgType type;
        const char* category;
        const char* message;
        bool chatter;
    } cases[] = {
        // The graphics dump at every start, and the engine's other categories.
        {QtInfoMsg, "qt.webenginecontext", "\n\nGL Type: desktop\nSurface Type: OpenGL\n", true},
        {QtWarningMsg, "qt.webengine.compositor", "anything", true},
        // The pages' console, at every level.
        {QtInfoMsg, "js", "a console message of the page", true},
        {QtCriticalMsg, "js", "Uncaught TypeError: x is undefined", true},
        {QtWarningMsg, "default", "Sandboxing disabled by user.", true},
        // Ours: the default category, and categories that merely start alike.
        {QtWarningMsg, "default", "Kavora Radio ne moze da spasli radio listu!", false},
        {QtCriticalMsg, "default", "Sandboxing disabled by user. And more", false},
        {QtWarningMsg, nullptr, "no category at all", false},
        {QtWarningMsg, "jsonreader", "a category of ours", false},
        {QtWarningMsg, "qt.webenginefake", "not the engine's", false},
        {QtWarningMsg, "qt.network.ssl", "a certificate problem", false},
        // Whatever ends the program is always said.
        {QtFatalMsg, "qt.webenginecontext", "cannot go on", false},
        {QtFatalMsg, "js", "cannot go on", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEngineChatter(c.type, c.category, QString::fromUtf8(c.message)), c.chatter)
            << (c.category ? c.category : "(none)") << ": " << c.message;
}

// What the messages sent by `speak` put on stderr.
QString Stderr(const std::function<void()>& speak)
{
    QTemporaryFile capture;
    EXPECT_TRUE(capture.open());
    std::fflush(stderr);
    const int terminal = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    speak();
    std::fflush(stderr);
    dup2(terminal, STDERR_FILENO);
    close(terminal);
    QFile written(capture.fileName());
    EXPECT_TRUE(written.open(QIODevice::ReadOnly));
    return QString::fromUtf8(written.readAll());
}

TEST(TerminalLog, QuietTerminalKeepsOurMessagesAndDropsTheEngines)
{
    qunsetenv("KAVORA_DEBUG");
    const QLoggingCategory page("js");
    const QLoggingCategory engine("qt.webenginecontext");
    const QString said = Stderr([&] {
        QuietTerminal();
        qWarning("a warning of ours");
        qCWarning(page) << "a console line of the page";
        qCWarning(engine) << "GL Type: desktop";
        qCritical("an error of ours");
    });
    qInstallMessageHandler(nullptr);
    EXPECT_TRUE(said.contains("a warning of ours")) << said.toStdString();
    EXPECT_TRUE(said.contains("an error of ours")) << said.toStdString();
    EXPECT_FALSE(said.contains("console line")) << said.toStdString();
    EXPECT_FALSE(said.contains("GL Type")) << said.toStdString();
    EXPECT_TRUE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--log-level=3"));
}

} // namespace
