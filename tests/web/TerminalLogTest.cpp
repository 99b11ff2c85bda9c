// Which messages are the web engine's talk, kept off the terminal, and which
// are ours and still shown.
#include "web/TerminalLog.h"

#include <gtest/gtest.h>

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

} // namespace
