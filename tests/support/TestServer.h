#pragma once
#include <QProcess>
#include <QString>

// The test HTTP server (http_server.py) on 127.0.0.1 and a free port,
// serving the files under `root`; it ends with this object.
class THttpTestServer {
public:
    explicit THttpTestServer(const QString& root);
    ~THttpTestServer();
    THttpTestServer(const THttpTestServer&) = delete;
    THttpTestServer& operator=(const THttpTestServer&) = delete;

    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT/" + path
    QString Url(const QString& path = {}) const;

private:
    QProcess process_;
    int port_ = 0;
};
