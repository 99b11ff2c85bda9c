/*
 * Runs a private nginx for a test and reads back what it logged. The constructor calls Start up to
 * three times; each try picks a port with FreePort, writes the text from Config into dir_,
 * launches the process and polls until WrotePid and Accepts both hold. port_ is set only then, so
 * a nonzero value marks success. Requests parses the access log in the format that Config sets up,
 * so the two must change together. ErrorLog can still be read after a failed start, because dir_
 * lives as long as the object.
 */
#include "directory/Nginx.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// Port 0 lets the system choose. The probe closes on return, so the number is free only at that
// moment; if listening fails the result is 0, which Start rejects.
int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString Config(const QString& dir, const QString& root, int port, bool gzip)
{
    QString config =
        QStringLiteral("daemon off;\n"
                       "master_process off;\n"
                       "pid \"%1/nginx.pid\";\n"
                       "error_log \"%1/error.log\";\n"
                       "events { worker_connections 64; }\n"
                       "http {\n"
                       "  types { text/plain txt dat; text/html html; }\n"
                       "  default_type application/octet-stream;\n"
                       "  log_format kavora '$status $request_length $bytes_sent \"$http_if_modified_since\" "
                       "\"$sent_http_content_encoding\"';\n"
                       "  access_log \"%1/access.log\" kavora;\n"
                       "  client_body_temp_path \"%1/body\";\n"
                       "  proxy_temp_path \"%1/proxy\";\n"
                       "  fastcgi_temp_path \"%1/fastcgi\";\n"
                       "  uwsgi_temp_path \"%1/uwsgi\";\n"
                       "  scgi_temp_path \"%1/scgi\";\n"
                       "  %4\n"
                       "  server {\n"
                       "    listen 127.0.0.1:%3;\n"
                       "    root \"%2\";\n"
                       "  }\n"
                       "}\n");
    // One call with all four strings replaces the markers in a single pass, so a % sequence inside
    // a path is not expanded again. That is why the port is turned into a string first.
    return config.arg(dir, root, QString::number(port),
                      gzip ? QStringLiteral("gzip on; gzip_types text/plain;") : QStringLiteral("gzip off;"));
}

// Debian puts it in /usr/sbin, which a user's PATH often lacks.
QString NginxProgram()
{
    const QString inSbin = QStandardPaths::findExecutable(
        QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    // With explicit folders findExecutable looks only there; the bare name leaves the search
    // through PATH to the process start.
    return inSbin.isEmpty() ? QStringLiteral("nginx") : inSbin;
}

bool Accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

// A missing or still empty file counts as not yet: an empty text converts to 0, which is no
// running process's pid.
bool WrotePid(const QString& pidFile, qint64 pid)
{
    QFile file(pidFile);
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed().toLongLong() == pid;
}

} // namespace

TNginx::TNginx(const QString& root, bool gzip)
{
    // A free port can be taken by someone else before nginx binds it: try again.
    for (int attempt = 0; attempt < 3 && !Start(root, gzip); ++attempt) {
    }
}

bool TNginx::Start(const QString& root, bool gzip)
{
    const int port = FreePort();
    QFile config(dir_.filePath(QStringLiteral("nginx.conf")));
    if (!dir_.isValid() || port <= 0 || !config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    config.write(Config(dir_.path(), root, port, gzip).toUtf8());
    config.close();
    // nginx says nothing when it listens. It writes its pid file once it has
    // bound the port (when another took the port first it retries for two
    // seconds and ends without one, while that other one accepts there): the
    // port is ours when the file holds our nginx's pid, and ready once it accepts.
    const QString pidFile = dir_.filePath(QStringLiteral("nginx.pid"));
    // An earlier attempt shares this folder, so its pid file must not be left for the polling
    // below.
    QFile::remove(pidFile);
    process_.emplace();
    if (!process_->Start(NginxProgram(),
                         {QStringLiteral("-p"), dir_.path(), QStringLiteral("-c"), config.fileName(),
                          QStringLiteral("-e"), dir_.filePath(QStringLiteral("error.log"))},
                         QProcess::ForwardedChannels))
        return false;
    for (QDeadlineTimer deadline(5000); !deadline.hasExpired() && process_->Running();) {
        // The pid is checked first, since a successful connection alone could come from another
        // program on that port.
        if (WrotePid(pidFile, process_->Process().processId()) && Accepts(port)) {
            port_ = port;
            return true;
        }
        QThread::msleep(20);
    }
    process_.reset();
    return false;
}

// Members go in reverse order of declaration, so process_ is destroyed before the folder it writes
// to.
TNginx::~TNginx() = default;

QString TNginx::Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_) + path; }

QString TNginx::ErrorLog() const
{
    QFile log(dir_.filePath(QStringLiteral("error.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Reads the whole log again each round until it has atLeast requests or two seconds have passed,
// then returns what it has, which may be fewer. With 0 it reads once.
QList<TNginx::TRequest> TNginx::Requests(int atLeast) const
{
    QList<TRequest> requests;
    for (QDeadlineTimer deadline(2000);; QThread::msleep(10)) {
        requests.clear();
        QFile log(dir_.filePath(QStringLiteral("access.log")));
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                // 200 123 4567 "Mon, 21 Dec 2026 05:13:13 GMT" "gzip"
                const QList<QByteArray> quoted = line.split('"');
                const QList<QByteArray> numbers = quoted.value(0).simplified().split(' ');
                // A complete line splits at its four quotes into five pieces, the last one empty.
                // The empty text after the final line end, or a line only partly written, gives
                // fewer and is skipped.
                if (quoted.size() < 5 || numbers.size() != 3)
                    continue;
                // nginx logs a lone dash for a variable without a value.
                auto field = [](const QByteArray& value) {
                    return value == "-" ? QString() : QString::fromLatin1(value);
                };
                requests.append({numbers[0].toInt(), numbers[1].toLongLong(), numbers[2].toLongLong(), field(quoted[1]),
                                 field(quoted[3])});
            }
        }
        if (requests.size() >= atLeast || deadline.hasExpired())
            return requests;
    }
}
