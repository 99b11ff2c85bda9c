/*
 * Runs the built program on a private X display against a local HTTP server, with TEMP naming a
 * plain file so that the downloaded list cannot be stored. xdotool finds the message box and
 * presses Return in it; then the exit status and the folder's contents are checked. Server and
 * display must be up before the program starts, because it learns of both through its environment.
 */
#include "directory/DownloadTestSupport.h"
#include "support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// An X server of the test's own on a free display, ended with the test.
class TXvfb {
public:
    TXvfb()
    {
        // -displayfd 1: it picks a free display and writes its number on stdout.
        if (!process_.Start(QStringLiteral("Xvfb"),
                            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1024x768x24")}))
            return;
        // If the server does not start or prints no number in time, display_ stays empty, and the
        // user of the class has to check for that. A printed 5 becomes ":5".
        if (const auto number = process_.NextLine(10000))
            display_ = QStringLiteral(":") + QString::fromLatin1(*number);
    }
    QString Display() const { return display_; }

    // Visible windows whose title is exactly `title`.
    QStringList Windows(const QString& title) const
    {
        // xdotool takes the name as a regular expression, so without the anchors "Kavora Radio"
        // would also find "Kavora Radio v1.1". It prints one window id a line, and no match gives
        // an empty list.
        return Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("^%1$").arg(title)})
            .split('\n', Qt::SkipEmptyParts);
    }

    QString Xdotool(const QStringList& arguments) const
    {
        QProcess xdotool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        xdotool.setProcessEnvironment(env);
        xdotool.start(QStringLiteral("xdotool"), arguments);
        xdotool.waitForFinished(5000);
        return QString::fromLatin1(xdotool.readAllStandardOutput());
    }

private:
    TChildProcess process_;
    QString display_;
};

} // namespace

// The whole program: the fatal box is the only window it shows, and after
// it the program ends with a failure status.
TEST(FatalExit, ACopyThatCannotBeWrittenEndsTheProgramWithAFailureStatus)
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("TEMP"));
    WriteBytes(notAFolder, "a file, not a folder");
    WriteBytes(dir.filePath(QStringLiteral("lista.txt")), kServerFile);
    THttpTestServer server(dir.path());
    ASSERT_TRUE(server.Started());
    TXvfb x;
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TEMP"), notAFolder);
    env.insert(QStringLiteral("KAVORA_DIRECTORY_URL"), server.Url());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(KAVORA_PROGRAM), QStringList{});
    ASSERT_TRUE(program.waitForStarted(5000));

    QStringList boxes;
    // The wait of 200 ms both paces the polling and notices a program that ends without showing
    // its box; boxes then stays empty and the assertion below fails.
    for (QDeadlineTimer deadline(20000); boxes.isEmpty() && !deadline.hasExpired();) {
        if (program.waitForFinished(200))
            break;
        boxes = x.Windows(QStringLiteral("Kavora Radio"));
    }
    ASSERT_EQ(boxes.size(), 1) << "the box did not come";
    EXPECT_TRUE(x.Windows(QStringLiteral("Kavora Radio v1.1")).isEmpty()); // the main window is never shown
    x.Xdotool({QStringLiteral("key"), QStringLiteral("--window"), boxes.first(), QStringLiteral("Return")});

    const bool ended = program.waitForFinished(10000);
    // Killed before the assertion, which leaves the test and would otherwise do so with the
    // program still running.
    if (!ended) {
        program.kill();
        program.waitForFinished(3000);
    }
    ASSERT_TRUE(ended) << "the program did not end after its box";
    // A crash can carry an exit code too, so the kind of exit is checked apart from the code.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(FolderEntries(dir.path()), (QStringList{QStringLiteral("TEMP"), QStringLiteral("lista.txt")}));
}
