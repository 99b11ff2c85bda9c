#include "support/TestServer.h"

THttpTestServer::THttpTestServer(const QString& root, const QStringList& options)
{
    if (options.contains(QStringLiteral("--tls-cert")))
        scheme_ = QStringLiteral("https");
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments(QStringList{QStringLiteral(KAVORA_TEST_SUPPORT_DIR "/http_server.py"), QStringLiteral("--root"), root}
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
