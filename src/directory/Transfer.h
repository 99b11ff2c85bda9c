#pragma once
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <functional>

// The internet layer the directory download goes through: one GET whose
// body is written to `sink` block by block as it arrives, on the program's
// event loop.
struct TTransferOutcome {
    bool complete = false;    // 2xx, body as long as announced, within every limit; or notModified
    bool notModified = false; // 304 to a conditional GET: the resource is unchanged, the sink got nothing
    int httpStatus = 0;
    QDateTime lastModified; // the final answer's Last-Modified; invalid when it sent none
    QString error;
};

class TTransfer {
public:
    using TDone = std::function<void(const TTransferOutcome& outcome)>;

    virtual ~TTransfer() = default;
    // Starts a GET of `url` and returns; `done` runs once, when it has
    // ended, with how it went. `sink` must last until then. With a valid
    // `since`, the server is asked to answer 304 Not Modified when the
    // resource is unchanged since then; a transfer that cannot ask fetches
    // the whole resource, as a server that ignores the question answers with it.
    virtual void Start(const QString& url, const QDateTime& since, QIODevice& sink, TDone done) = 0;

    // The listener gave up waiting: a GET in progress ends at once,
    // incomplete, and so does every later one. A transfer that cannot stop
    // one midway lets it run to its end.
    virtual void Abandon() { abandoned_ = true; }
    bool Abandoned() const { return abandoned_; }

private:
    bool abandoned_ = false;
};
