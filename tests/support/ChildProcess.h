#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

// A helper process of a test (a test server, icecast, nginx, a bus daemon,
// an X server): started, read line by line on its standard output while the
// event loop runs, and ended by its own pid with this object.
class TChildProcess {
public:
    // How the process is asked to end before it is terminated: servers that
    // end when their input closes are given `graceMs` for it.
    enum class TEnding { CloseInput, Terminate };

    explicit TChildProcess(TEnding ending = TEnding::Terminate, int graceMs = 3000);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Standard error goes to the test's own unless `channels` says otherwise.
    bool Start(const QString& program, const QStringList& arguments,
               QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);
    // The next line on its standard output, trimmed; none when the process
    // ends first or nothing comes within `timeoutMs`.
    std::optional<QByteArray> NextLine(int timeoutMs);
    // The rest of the first line that starts with `prefix` ("PORT "), the
    // lines before it skipped; none as NextLine.
    std::optional<QByteArray> LineAfter(const QByteArray& prefix, int timeoutMs);
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    void Write(const QByteArray& data) { process_.write(data); }
    // Ends it now (the destructor does the same): its input closed or
    // SIGTERM, then SIGKILL to what is left.
    void End();

    QProcess& Process() { return process_; }

private:
    QProcess process_;
    TEnding ending_;
    int graceMs_;
};
