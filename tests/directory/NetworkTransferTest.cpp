/*
 * Runs the real network transfer against a local HTTP server whose special paths redirect, cut,
 * drip or compress their answers, and checks both the reported outcome and the bytes that reached
 * the sink. Small QIODevice classes take the place of the local copy and record, count, or abandon
 * the transfer from inside a write. A listener with a full queue and a refusing port supply the
 * connection failures. Two tests change process-wide state, the default TLS configuration and the
 * proxy variable, which other transfers in the process would see as well.
 */
#include "directory/DownloadTestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Records every block handed to it.
class TRecordingSink : public QIODevice {
public:
    // Opened here because QIODevice::write() fails on a device that is not open for writing and
    // would never reach writeData().
    TRecordingSink() { open(QIODevice::WriteOnly); }
    QByteArray body;
    qint64 writes = 0;
    qint64 largestWrite = 0;

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        body.append(data, size);
        ++writes;
        largestWrite = std::max(largestWrite, size);
        // Returning the full size reports the block as taken; a smaller number would mean a short
        // write to the transfer.
        return size;
    }
    qint64 readData(char*, qint64) override { return -1; }
};

// Counts the bytes handed to it and keeps none.
class TCountingSink : public QIODevice {
public:
    // Used where memory is measured: a sink that kept the body would add its own growth to the
    // figure.
    TCountingSink() { open(QIODevice::WriteOnly); }
    qint64 bytes = 0;

protected:
    qint64 writeData(const char*, qint64 size) override
    {
        bytes += size;
        return size;
    }
    qint64 readData(char*, qint64) override { return -1; }
};

// A listening socket whose accept queue is full and never drained: a new
// connection to it hangs in the handshake, like a host that drops packets.
class TStalledListener {
public:
    TStalledListener()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Port 0 lets the kernel choose a free port, and getsockname() writes the choice back into
        // address, which the fillers then connect to. If a call fails, port_ stays 0, and the test
        // checks for that.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 0) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // On Linux even a backlog of 0 lets a connection queue, so several fillers are needed to
        // fill it for certain.
        for (int i = 0; i < 3; ++i) {
            // Made non-blocking below, so that connect() returns at once even for a filler whose
            // own handshake hangs.
            const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(filler, F_SETFL, O_NONBLOCK);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers_.push_back(filler);
        }
        ::usleep(100'000); // let the queued handshakes complete
    }
    ~TStalledListener()
    {
        for (int filler : fillers_)
            ::close(filler);
        ::close(listener_);
    }
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

class NetworkTransfer : public TServedDirectory {
protected:
    // Each call makes a fresh transfer, so no state carries over from one request to the next.
    // Tests that need another URL, a request time or the transfer itself call GetNow() directly.
    TTransferOutcome Get(const QString& path, QIODevice& sink, TTransferLimits limits = ShortLimits())
    {
        TNetworkTransfer transfer(limits);
        return GetNow(transfer, server->Url(path), sink);
    }
};

} // namespace

TEST_F(NetworkTransfer, SendsTheAgentNameAsksForGzipAndAsksIfModifiedOnlyWithATime)
{
    const QDateTime since(QDate(2026, 5, 1), QTime(12, 30, 15), Qt::UTC);
    // An invalid QDateTime stands for a request without a condition, so one loop covers both
    // forms.
    for (const QDateTime& asked : {QDateTime(), since}) {
        SCOPED_TRACE(asked.toString(Qt::ISODate).toStdString());
        TRecordingSink sink;
        TNetworkTransfer transfer(ShortLimits());
        // The path _headers answers with the request's own headers, one a line, so the body shows
        // what was really sent.
        ASSERT_TRUE(GetNow(transfer, server->Url(QStringLiteral("_headers")), sink, asked).complete);
        const QStringList headers = QString::fromLatin1(sink.body).split('\n');
        EXPECT_TRUE(headers.contains(QStringLiteral("User-Agent: Kavora"))) << sink.body.toStdString();
        // value(0) gives an empty string when the header is missing, so the check fails instead of
        // reading past the list.
        EXPECT_TRUE(headers.filter(QStringLiteral("Accept-Encoding:")).value(0).contains(QLatin1String("gzip")))
            << sink.body.toStdString();
        EXPECT_EQ(headers.contains(QStringLiteral("If-Modified-Since: Fri, 01 May 2026 12:30:15 GMT")), asked.isValid())
            << sink.body.toStdString();
        // Looks for the header's name alone, so that a request without a time is caught sending
        // the header with some other date too.
        EXPECT_EQ(headers.filter(QStringLiteral("If-Modified-Since")).isEmpty(), !asked.isValid());
    }
}

TEST_F(NetworkTransfer, ReportsTheFilesLastModified)
{
    // Whole seconds, because an HTTP date carries no fraction and the comparison below is exact.
    const QDateTime time(QDate(2025, 11, 3), QTime(8, 0, 59), Qt::UTC);
    SetModified(root.filePath(QStringLiteral("lista.txt")), time);
    TRecordingSink sink;
    const TTransferOutcome outcome = Get(QStringLiteral("lista.txt"), sink);
    ASSERT_TRUE(outcome.complete);
    EXPECT_FALSE(outcome.notModified);
    EXPECT_EQ(outcome.lastModified, time);
    TRecordingSink none;
    EXPECT_FALSE(Get(QStringLiteral("_headers"), none).lastModified.isValid());
}

namespace {

// Peak resident memory of this process since ResetPeak(), in KiB (Linux).
void ResetPeak()
{
    // On Linux, writing 5 to clear_refs sets the peak (VmHWM) back to the present resident size.
    // If the file cannot be opened, the older peak stays.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
// Gives the number from a line such as "VmRSS:   5120 kB": cutting off the field and simplifying
// leaves "5120 kB", whose first word is 5120. The field has to include its colon. The result is -1
// when the file cannot be read or has no such line.
qint64 StatusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).simplified().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

TEST_F(NetworkTransfer, InflatesGzipAndCountsTheInflatedBytesAgainstTheCap)
{
    TTransferLimits limits; // the program's: 16 MiB
    TRecordingSink within;
    const TTransferOutcome inflated = Get(QStringLiteral("_gzipbomb/12"), within, limits);
    EXPECT_TRUE(inflated.complete) << inflated.error.toStdString();
    EXPECT_EQ(within.body.size(), 12 * 1024 * 1024);
    EXPECT_TRUE(within.body.startsWith("[INFO]\r\nVerzija=v1.1\r\n[BiH]\r\nRadio=http://127.0.0.1/"));

    // A gibibyte from 3.5 MB: the transfer ends at the cap, and memory stays
    // flat while it inflates.
    TCountingSink bomb;
    // The peak is reset before the starting size is read, so that their difference covers this
    // transfer and not the 12 MiB body recorded above.
    ResetPeak();
    const qint64 before = StatusKiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    const TTransferOutcome outcome = Get(QStringLiteral("_gzipbomb/1024"), bomb, limits);
    const qint64 peak = StatusKiB("VmHWM:");
    EXPECT_FALSE(outcome.complete);
    EXPECT_TRUE(outcome.error.contains(QLatin1String("larger"))) << outcome.error.toStdString();
    EXPECT_LE(bomb.bytes, limits.maxBodyBytes);
    // The lower bound shows that the cap ended the transfer and not some earlier failure: with 16
    // MiB, between 16711680 and 16777216 bytes must have arrived.
    EXPECT_GE(bomb.bytes, limits.maxBodyBytes - 64 * 1024);
    // StatusKiB() gives -1 when it fails, and the difference would then mean nothing.
    ASSERT_GT(before, 0);
    std::printf("[ figure ] gzip bomb (1 GiB inflated): peak resident %lld KiB above the start, %lld ms\n",
                static_cast<long long>(peak - before), static_cast<long long>(clock.elapsed()));
    // 32 MiB is twice the cap and a small part of the gibibyte, so inflating the body in memory
    // first would fail here.
    EXPECT_LT(peak - before, 32 * 1024) << "KiB above the start";
}

// The length announced is the bytes sent in every case: only the compressed
// stream's own end tells a whole body from a cut one.
TEST_F(NetworkTransfer, ACompressedBodyIsCompleteOnlyWhenItsStreamEnded)
{
    const QByteArray file = ManyStations(40);
    WriteBytes(root.filePath(QStringLiteral("many.txt")), file);
    struct Case {
        const char* how;
        bool complete;
    };
    // There is no bad checksum case for rawdeflate because a raw deflate stream carries no
    // checksum, unlike the gzip and zlib forms.
    const Case cases[] = {
        {"gzip/whole", true},        {"deflate/whole", true},    {"rawdeflate/whole", true},  {"gzip/half", false},
        {"gzip/noend", false},       {"gzip/badcheck", false},   {"deflate/half", false},     {"deflate/noend", false},
        {"deflate/badcheck", false}, {"rawdeflate/half", false}, {"rawdeflate/noend", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TRecordingSink sink;
        const TTransferOutcome outcome = Get(QStringLiteral("_encoded/%1/many.txt").arg(QLatin1String(c.how)), sink);
        EXPECT_EQ(outcome.complete, c.complete) << outcome.error.toStdString();
        if (c.complete) {
            EXPECT_EQ(sink.body, file);
        } else {
            EXPECT_FALSE(outcome.error.isEmpty());
            // An empty sink passes as well: a broken stream may deliver a part of the file or
            // nothing, but no other bytes.
            EXPECT_TRUE(file.startsWith(sink.body)) << "what came is the file's start, never anything else";
        }
    }
}

TEST_F(NetworkTransfer, FollowsAtMostFiveRedirectsAndStoresOnlyTheFinalBody)
{
    struct Case {
        const char* path;
        bool complete;
    };
    // The limit is tested from both sides: five redirects still arrive, the sixth is too many, and
    // a loop must end in failure too.
    for (const Case c : {Case{"_redirect/1/lista.txt", true}, Case{"_redirect/5/lista.txt", true},
                         Case{"_redirect/6/lista.txt", false}, Case{"_loop/lista.txt", false}}) {
        SCOPED_TRACE(c.path);
        TRecordingSink sink;
        const TTransferOutcome outcome = Get(QString::fromLatin1(c.path), sink);
        EXPECT_EQ(outcome.complete, c.complete) << outcome.error.toStdString();
        if (c.complete) {
            EXPECT_EQ(sink.body, kServerFile);
        }
        // The text of a redirect answer must not reach the sink, whether the chain ends well or
        // not.
        EXPECT_FALSE(sink.body.contains("Moved"));
    }
}

TEST_F(NetworkTransfer, ErrorPagesAndShortBodiesAreIncompleteAndNotStored)
{
    struct Case {
        const char* path;
        int status;
    };
    for (const Case c : {Case{"_status/404", 404}, Case{"_status/500", 500}, Case{"missing.txt", 404}}) {
        SCOPED_TRACE(c.path);
        TRecordingSink sink;
        const TTransferOutcome outcome = Get(QString::fromLatin1(c.path), sink);
        EXPECT_FALSE(outcome.complete);
        // The status is reported although the transfer counts as incomplete, so a caller can tell
        // an error page from a broken connection.
        EXPECT_EQ(outcome.httpStatus, c.status);
        EXPECT_TRUE(sink.body.isEmpty());
    }
    TRecordingSink cut;
    const TTransferOutcome outcome = Get(QStringLiteral("_cut/lista.txt"), cut);
    EXPECT_FALSE(outcome.complete);
    // A part of the body may already be in the sink when the connection breaks. Whoever uses the
    // sink must therefore go by complete, not by whether bytes came.
    EXPECT_LT(cut.body.size(), kServerFile.size());
}

TEST_F(NetworkTransfer, ABodyWithoutALengthIsCompleteWhenTheConnectionEnds)
{
    TRecordingSink sink;
    const TTransferOutcome outcome = Get(QStringLiteral("_unsized/5000"), sink);
    // Without an announced length, the end of the connection is the only mark of the body's end,
    // so it has to count as success here.
    EXPECT_TRUE(outcome.complete) << outcome.error.toStdString();
    EXPECT_EQ(sink.body.size(), 5000);
}

TEST_F(NetworkTransfer, WritesTheBodyBlockByBlock)
{
    TRecordingSink sink;
    TTransferLimits limits;
    const TTransferOutcome outcome = Get(QStringLiteral("_size/4194304"), sink, limits);
    ASSERT_TRUE(outcome.complete) << outcome.error.toStdString();
    EXPECT_EQ(sink.body.size(), 4194304);
    EXPECT_GT(sink.writes, 1);
    // With blocks of at most 65536 bytes, the 4194304 bytes take at least 64 writes.
    EXPECT_LE(sink.largestWrite, 64 * 1024);
}

TEST_F(NetworkTransfer, GivesUpPastEachLimit)
{
    TStalledListener stalled;
    ASSERT_GT(stalled.Port(), 0);
    struct Case {
        const char* what;
        QString url;
        TTransferLimits limits;
        qint64 maxSinkBytes;
        const char* why;
    };
    // Each copy differs from ShortLimits() in one field, and the expected words of the error show
    // which limit ended the transfer.
    TTransferLimits connect = ShortLimits(), idle = ShortLimits(), total = ShortLimits(), size = ShortLimits();
    connect.connect = 300ms;
    idle.idle = 300ms;
    total.total = 800ms; // the drip sends a byte every 20 ms: never idle, never done
    size.maxBodyBytes = 3000;
    // maxSinkBytes is what may have arrived before the limit struck. The drip sends about 40 bytes
    // in 800 ms, so 60 leaves some room. An announced length of 3001 is turned down before
    // anything is stored, while an unannounced body is found too long only as it comes, after up
    // to 3000 bytes.
    const Case cases[] = {
        {"connect", QStringLiteral("http://127.0.0.1:%1/lista.txt").arg(stalled.Port()), connect, 0, "reached"},
        {"idle", server->Url(QStringLiteral("_never/lista.txt")), idle, 0, "stopped sending"},
        {"total", server->Url(QStringLiteral("_drip/20/lista.txt")), total, 60, "too long"},
        {"announced size", server->Url(QStringLiteral("_size/3001")), size, 0, "larger"},
        {"unannounced size", server->Url(QStringLiteral("_unsized/100000")), size, 3000, "larger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRecordingSink sink;
        QElapsedTimer clock;
        clock.start();
        TNetworkTransfer transfer(c.limits);
        const TTransferOutcome outcome = GetNow(transfer, c.url, sink);
        EXPECT_FALSE(outcome.complete);
        EXPECT_TRUE(outcome.error.contains(QLatin1String(c.why))) << outcome.error.toStdString();
        // The longest limit under test is 800 ms, so 1500 ms leaves room for a slow machine and
        // still fails a transfer that overran its limit by much.
        EXPECT_LT(clock.elapsed(), 1500) << outcome.error.toStdString();
        EXPECT_LE(sink.body.size(), c.maxSinkBytes);
    }
}

namespace {

// Abandons the transfer at its first byte, as a listener closing the loading
// window while the body comes.
class TAbandoningSink : public QIODevice {
public:
    // Keeps a reference, so the transfer must be declared before the sink and outlive it.
    explicit TAbandoningSink(TTransfer& transfer) : transfer_(transfer) { open(QIODevice::WriteOnly); }
    qint64 bytes = 0;

protected:
    qint64 writeData(const char*, qint64 size) override
    {
        // Tested before bytes grows, so that only the first non-empty write abandons. The call
        // comes from inside the transfer's own write, so Abandon() has to work while that write is
        // still under way.
        if (bytes == 0)
            transfer_.Abandon();
        bytes += size;
        return size;
    }
    qint64 readData(char*, qint64) override { return -1; }

private:
    TTransfer& transfer_;
};

} // namespace

TEST_F(NetworkTransfer, AnAbandonedTransferEndsAtOnceAndSoDoesEveryLaterOne)
{
    // The total limit is raised so that it cannot be what ends the transfer; the error must speak
    // of leaving.
    TTransferLimits limits = ShortLimits();
    limits.total = 60s; // the drip would take 12 s
    TNetworkTransfer transfer(limits);
    TAbandoningSink sink(transfer);
    QElapsedTimer clock;
    clock.start();
    const TTransferOutcome outcome = GetNow(transfer, server->Url(QStringLiteral("_drip/50/lista.txt")), sink);
    EXPECT_FALSE(outcome.complete);
    EXPECT_TRUE(outcome.error.contains(QLatin1String("left"))) << outcome.error.toStdString();
    // Just the byte whose write abandoned the transfer: the sink still accepted it, and none may
    // follow.
    EXPECT_EQ(sink.bytes, 1);
    EXPECT_LT(clock.elapsed(), 5000);

    TRecordingSink later;
    // The same transfer object is used again, because being abandoned has to last. The count of
    // requests then shows that it gave up before contacting the server.
    const TTransferOutcome next = GetNow(transfer, server->Url(QStringLiteral("lista.txt")), later);
    EXPECT_FALSE(next.complete);
    EXPECT_TRUE(later.body.isEmpty());
    EXPECT_EQ(server->RequestsFor(QStringLiteral("lista.txt")), 0) << "nothing asked of the server";
}

TEST_F(NetworkTransfer, RefusedConnectionFailsAtOnce)
{
    TRecordingSink sink;
    TNetworkTransfer transfer(ShortLimits());
    const TTransferOutcome outcome =
        GetNow(transfer, QStringLiteral("http://127.0.0.1:%1/lista.txt").arg(kRefusingPort), sink);
    EXPECT_FALSE(outcome.complete);
    EXPECT_FALSE(outcome.error.isEmpty());
}

TEST_F(NetworkTransfer, NeverFollowsARedirectFromHttpsToHttp)
{
    // A certificate for 127.0.0.1 that this process trusts.
    QTemporaryDir tls;
    const QString cert = tls.filePath(QStringLiteral("cert.pem")), key = tls.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // The certificate is self-signed and so its own authority, which is why adding it to the
    // trusted ones is enough. -nodes leaves the key without a passphrase, so the server can load
    // it unattended.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0) << "openssl could not make a certificate";
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificates(QSslCertificate::fromPath(cert));
    // Set as the process default before the transfers are made, since the test hands them no TLS
    // configuration of their own.
    QSslConfiguration::setDefaultConfiguration(trusting);

    THttpTestServer secure(root.path(), {QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"), key});
    ASSERT_TRUE(secure.Started());
    const QString plainHost = QStringLiteral("127.0.0.1:%1").arg(server->Port());
    const QString secureHost = QStringLiteral("127.0.0.1:%1").arg(secure.Port());
    struct Case {
        QString url;
        bool complete;
    };
    // Moving from https to https and from http up to https is allowed; only the last case, which
    // would drop the encryption, must fail.
    const Case cases[] = {
        {secure.Url(QStringLiteral("lista.txt")), true},
        {secure.Url(QStringLiteral("_away/https/%1/lista.txt").arg(secureHost)), true},
        {server->Url(QStringLiteral("_away/https/%1/lista.txt").arg(secureHost)), true},
        {secure.Url(QStringLiteral("_away/http/%1/lista.txt").arg(plainHost)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        TRecordingSink sink;
        TNetworkTransfer transfer(ShortLimits());
        const TTransferOutcome outcome = GetNow(transfer, c.url, sink);
        EXPECT_EQ(outcome.complete, c.complete) << outcome.error.toStdString();
        // A refused redirect must leave the sink empty, with neither the redirect's text nor the
        // file from the plain server.
        EXPECT_EQ(sink.body, c.complete ? kServerFile : QByteArray());
    }
    QSslConfiguration::setDefaultConfiguration(saved);
}

TEST_F(NetworkTransfer, GoesThroughTheSystemsProxy)
{
    const bool wasSet = qEnvironmentVariableIsSet("http_proxy");
    const QByteArray saved = qgetenv("http_proxy");
    // The test server plays the proxy: a request sent through one names the full URL, and the
    // server answers it by its path.
    qputenv("http_proxy", server->Url().toLatin1());
    TRecordingSink sink;
    // Only the proxy can answer for this host: it does not exist.
    TNetworkTransfer transfer(ShortLimits());
    const TTransferOutcome outcome = GetNow(transfer, QStringLiteral("http://kavora.invalid/_headers"), sink);
    // Put back before the assertions, because a failing ASSERT_TRUE leaves the function at once
    // and later tests would go through the proxy. An unset variable is unset again, not left
    // empty.
    if (wasSet)
        qputenv("http_proxy", saved);
    else
        qunsetenv("http_proxy");
    ASSERT_TRUE(outcome.complete) << outcome.error.toStdString();
    EXPECT_TRUE(QString::fromLatin1(sink.body).split('\n').contains(QStringLiteral("Host: kavora.invalid")))
        << sink.body.toStdString();
}
