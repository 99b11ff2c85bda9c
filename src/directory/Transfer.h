#pragma once
#include <QDateTime>
#include <QIODevice>
#include <QString>

// The internet layer the directory download goes through: one blocking GET
// whose body is written to `sink` block by block as it arrives.
struct TTransferOutcome {
    bool complete = false;    // 2xx, body as long as announced, within every limit; or notModified
    bool notModified = false; // 304 to a conditional GET: the resource is unchanged, the sink got nothing
    int httpStatus = 0;
    QDateTime lastModified;   // the final answer's Last-Modified; invalid when it sent none
    QString error;
};

class TTransfer {
public:
    virtual ~TTransfer() = default;
    virtual TTransferOutcome Get(const QString& url, QIODevice& sink) = 0;
    // The same GET, asking the server to answer 304 Not Modified when the
    // resource is unchanged since `since` (none asked when `since` is
    // invalid). A transfer that cannot ask fetches the whole resource, as a
    // server that ignores the question answers with it.
    virtual TTransferOutcome GetIfModifiedSince(const QString& url, [[maybe_unused]] const QDateTime& since,
                                                QIODevice& sink)
    {
        return Get(url, sink);
    }

    // The listener gave up waiting: a GET in progress ends at once,
    // incomplete, and so does every later one. Called from an event handled
    // while a GET waits (the loading window's close). A transfer that cannot
    // stop one midway lets it run to its end.
    virtual void Abandon() { abandoned_ = true; }
    bool Abandoned() const { return abandoned_; }

private:
    bool abandoned_ = false;
};
