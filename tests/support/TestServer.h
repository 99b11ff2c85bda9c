#pragma once
#include "support/ChildProcess.h"

#include <QString>
#include <QStringList>

// A port on 127.0.0.1 where nothing listens: below the ports handed out on
// request, so no test server can take it while a test counts on a refusal
// (a port found free and closed again can be, by a test running alongside).
inline constexpr int kRefusingPort = 1;

// The test HTTP server (http_server.py) on 127.0.0.1 and a free port,
// serving the files under `root`; it ends with this object. `options` go to
// the server as they are (e.g. its TLS certificate).
class THttpTestServer {
public:
    explicit THttpTestServer(const QString& root, const QStringList& options = {});
    ~THttpTestServer();
    THttpTestServer(const THttpTestServer&) = delete;
    THttpTestServer& operator=(const THttpTestServer&) = delete;

    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT/" + path ("https://" when it speaks TLS)
    QString Url(const QString& path = {}) const;
    // How many requests for `path` ("a.m3u", no query) the server has had; -1
    // when it does not answer. Plain http servers only.
    int RequestsFor(const QString& path) const;
    // How many answers to `path` it is sending now (the endless ones).
    int SendingTo(const QString& path) const;

private:
    int Count(const char* what, const QString& path) const;

    // It ends when its input closes.
    TChildProcess process_{TChildProcess::TEnding::CloseInput, 2000};
    int port_ = 0;
    QString scheme_ = QStringLiteral("http");
};
