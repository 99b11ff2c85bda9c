#pragma once
#include "support/ChildProcess.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

// nginx serving the files under `root` on 127.0.0.1 and a free port, as one
// process (no master, no daemon, no change of user, so it also runs as
// root) with its config, pid file, logs and temporary folders in a folder of
// its own; ended by its pid with this object. With `gzip`, text files are
// sent compressed to a client that asks for it. Files carry their
// Last-Modified, and If-Modified-Since is answered as nginx does by default
// (304 when it equals the file's time exactly).
class TNginx {
public:
    TNginx(const QString& root, bool gzip);
    ~TNginx();
    TNginx(const TNginx&) = delete;
    TNginx& operator=(const TNginx&) = delete;

    bool Started() const { return port_ > 0; }
    QString Url(const QString& path = {}) const;
    QString ErrorLog() const;

    // One request as the access log has it.
    struct TRequest {
        int status = 0;
        qint64 received = 0;     // request line and headers
        qint64 sent = 0;         // status line, headers and body
        QString ifModifiedSince; // as the client sent it, empty when it did not
        QString contentEncoding; // of the answer, empty when none
    };
    // The requests served so far, oldest first (waits briefly for the line of
    // a request that has just been answered).
    QList<TRequest> Requests(int atLeast = 0) const;

private:
    bool Start(const QString& root, bool gzip);

    QTemporaryDir dir_;
    std::optional<TChildProcess> process_;
    int port_ = 0;
};
