#include "support/TestServer.h"

#include <QTcpSocket>

THttpTestServer::THttpTestServer(const QString& root, const QStringList& options)
{
    if (options.contains(QStringLiteral("--tls-cert")))
        scheme_ = QStringLiteral("https");
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments(QStringList{QStringLiteral(KAVORA_TEST_HARNESS_DIR "/http_server.py"), QStringLiteral("--root"), root}
                          + options);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(5000))
        return;
    while (process_.waitForReadyRead(5000) || process_.canReadLine()) {
        if (!process_.canReadLine())
            continue;
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT "))
            port_ = line.mid(5).toInt();
        break;
    }
}

THttpTestServer::~THttpTestServer()
{
    process_.closeWriteChannel();
    if (!process_.waitForFinished(2000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

QString THttpTestServer::Url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2/").arg(scheme_).arg(port_) + path;
}

int THttpTestServer::RequestsFor(const QString& path) const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port_));
    if (!socket.waitForConnected(2000))
        return -1;
    socket.write("GET /_requests/" + path.toUtf8() + " HTTP/1.0\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(2000))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype body = answer.indexOf("\r\n\r\n");
    bool ok = false;
    const int count = body < 0 ? -1 : answer.mid(body + 4).trimmed().toInt(&ok);
    return ok ? count : -1;
}
