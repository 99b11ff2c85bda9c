/*
 * Runs a helper process for a test and reads its output by lines without stopping the event loop.
 * Waiting for a line also ends when the process does. Ending goes from the gentlest request to
 * SIGKILL, each step with its own time limit.
 */
#include "support/ChildProcess.h"

#include "support/Wait.h"

#include <QDeadlineTimer>

TChildProcess::TChildProcess(TEnding ending, int graceMs) : ending_(ending), graceMs_(graceMs) {}

TChildProcess::~TChildProcess() { End(); }

bool TChildProcess::Start(const QString& program, const QStringList& arguments, QProcess::ProcessChannelMode channels)
{
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setProcessChannelMode(channels);
    process_.start();
    return process_.waitForStarted(5000);
}

std::optional<QByteArray> TChildProcess::NextLine(int timeoutMs)
{
    const bool got = SpinUntil(
        [this] {
            process_.waitForReadyRead(0);
            return process_.canReadLine() || !Running();
        },
        timeoutMs);
    // The wait also succeeds when the process has ended, so a line is checked for again; one left
    // in the buffer is still returned.
    if (!got || !process_.canReadLine())
        return std::nullopt;
    return process_.readLine().trimmed();
}

std::optional<QByteArray> TChildProcess::LineAfter(const QByteArray& prefix, int timeoutMs)
{
    // One deadline covers all skipped lines, so a chatty process cannot extend the wait.
    const QDeadlineTimer deadline(timeoutMs);
    while (const auto line = NextLine(int(deadline.remainingTime()))) {
        if (line->startsWith(prefix))
            return line->mid(prefix.size());
    }
    return std::nullopt;
}

void TChildProcess::End()
{
    if (!Running())
        return;
    if (ending_ == TEnding::CloseInput) {
        process_.closeWriteChannel();
        if (process_.waitForFinished(graceMs_))
            return;
    }
    process_.terminate(); // SIGTERM to its own pid
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}
