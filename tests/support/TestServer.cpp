/*
 * Runs the Python test server as a child process, learns its port from its output, and asks it
 * over HTTP how many requests it has had or is answering. The port stays 0 when the start fails or
 * no port line comes, which Started() reports.
 */
#include "support/TestServer.h"

#include <QTcpSocket>

THttpTestServer::THttpTestServer(const QString& root, const QStringList& options)
{
    if (options.contains(QStringLiteral("--tls-cert")))
        scheme_ = QStringLiteral("https");
    if (!process_.Start(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(KAVORA_TEST_HARNESS_DIR "/http_server.py"), QStringLiteral("--root"), root}
                + options))
        return;
    if (const auto port = process_.LineAfter("PORT ", 10000))
        port_ = port->toInt();
}

THttpTestServer::~THttpTestServer() = default;

QString THttpTestServer::Url(const QString& path) const
{
    // The path is appended after the arg() calls, so percent escapes such as "%20" in it are left
    // alone.
    return QStringLiteral("%1://127.0.0.1:%2/").arg(scheme_).arg(port_) + path;
}

int THttpTestServer::RequestsFor(const QString& path) const { return Count("_requests", path); }

int THttpTestServer::SendingTo(const QString& path) const { return Count("_sending", path); }

int THttpTestServer::Count(const char* what, const QString& path) const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port_));
    if (!socket.waitForConnected(2000))
        return -1;
    socket.write("GET /" + QByteArray(what) + "/" + path.toUtf8() + " HTTP/1.0\r\n\r\n");
    QByteArray answer;
    // Ends when the server closes the connection or sends nothing for two seconds.
    while (socket.waitForReadyRead(2000))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype body = answer.indexOf("\r\n\r\n");
    bool ok = false;
    // A body of "3" gives 3; a missing header end or a body that is no number leaves `ok` false
    // and gives -1.
    const int count = body < 0 ? -1 : answer.mid(body + 4).trimmed().toInt(&ok);
    return ok ? count : -1;
}
