// What the start-up download costs the directory server: bytes on the wire
// per start (request and answer, as nginx logs them) for the demo directory
// and a 10 000-entry one, sent whole, gzip-compressed and as a 304 Not
// Modified, and the server's bytes a day for 1 000 000 starts with one
// change of the file a day. Prints its figures; asserts nothing.
#include "directory/DownloadToFile.h"
#include "directory/NetworkTransfer.h"
#include "directory/Nginx.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

namespace {

// One download as the program's start-up makes it, waited for.
bool DownloadNow(TTransfer& transfer, const QString& url, const QString& path)
{
    std::optional<TDownloadEnd> end;
    QEventLoop wait;
    DownloadToFile(transfer, url, path, [&](TDownloadEnd how) {
        end = how;
        wait.quit();
    });
    if (!end)
        wait.exec();
    return end == TDownloadEnd::Written;
}

constexpr double kStartsPerDay = 1'000'000;
constexpr double kListeners = 100'000; // ten starts a day each

QByteArray DemoDirectory()
{
    QFile demo(QStringLiteral(KAVORA_SOURCE_DIR "/demo/site/lista.txt.in"));
    if (!demo.open(QIODevice::ReadOnly))
        return {};
    // The demo script fills in the ports of its servers.
    return demo.readAll().replace("@HTTP_PORT@", "41234").replace("@ICECAST_PORT@", "41235");
}

QByteArray TenThousandEntries()
{
    QByteArray file = "[INFO]\r\nVerzija=v1.1\r\nInfo=Dobrodosli na Kavora Radio\r\nPoruka=\r\n[BiH]\r\n";
    for (int i = 0; i < 10000; ++i) {
        const QByteArray n = QByteArray::number(i);
        file += "Radio " + n + "=http://stream" + QByteArray::number(i % 97) + ".example.net:8000/live?id#" + n
            + "|MP3 128 kbps\r\n";
    }
    return file;
}

struct TStartCost {
    qint64 wire = 0; // request and answer
    qint64 sent = 0; // the answer alone: what the server pays for
};

// A first start (no copy) and a second one, as the program downloads.
bool TwoStarts(const QString& site, bool gzip, TStartCost& first, TStartCost& second)
{
    const TNginx nginx(site, gzip);
    QTemporaryDir local;
    if (!nginx.Started() || !local.isValid())
        return false;
    TNetworkTransfer transfer;
    const QString copy = local.filePath(QStringLiteral("lista.dat"));
    const QString url = nginx.Url(QStringLiteral("lista.txt"));
    if (!DownloadNow(transfer, url, copy) || !DownloadNow(transfer, url, copy))
        return false;
    const QList<TNginx::TRequest> requests = nginx.Requests(2);
    if (requests.size() != 2 || requests[0].status != 200 || requests[1].status != 304)
        return false;
    first = {requests[0].received + requests[0].sent, requests[0].sent};
    second = {requests[1].received + requests[1].sent, requests[1].sent};
    return true;
}

// Two decimals, as every ratio of the table; a tiny one keeps two digits.
QByteArray Ratio(double ratio) { return QByteArray::number(ratio, ratio >= 0.1 ? 'f' : 'g', 2); }

void Row(const QString& figure, double ours, double baseline, const char* goal)
{
    if (baseline > 0)
        std::printf("BENCH\t%s\t%.0f\t%.0f\t%s\t%s\n", qPrintable(figure), ours, baseline,
                    Ratio(ours / baseline).constData(), goal);
    else
        std::printf("BENCH\t%s\t%.0f\t-\t-\t%s\n", qPrintable(figure), ours, goal);
}

void RowGB(const QString& figure, double bytes, double baseline)
{
    std::printf("BENCH\t%s\t%.2f\t%.2f\t%s\t-\n", qPrintable(figure), bytes / 1e9, baseline / 1e9,
                Ratio(bytes / baseline).constData());
}

bool Measure(const char* name, const QByteArray& file)
{
    QTemporaryDir site;
    QFile served(site.filePath(QStringLiteral("lista.txt")));
    if (!site.isValid() || !served.open(QIODevice::WriteOnly) || served.write(file) != file.size())
        return false;
    served.close();

    TStartCost identity, gzip, notModifiedIdentity, notModifiedGzip;
    if (!TwoStarts(site.path(), false, identity, notModifiedIdentity)
        || !TwoStarts(site.path(), true, gzip, notModifiedGzip))
        return false;
    const QString what = QStringLiteral("%1 of %2 bytes: ").arg(QLatin1String(name)).arg(file.size());
    Row(what + QStringLiteral("per start, whole file (bytes on the wire)"), double(identity.wire), 0, "-");
    Row(what + QStringLiteral("per start, gzip (bytes on the wire)"), double(gzip.wire), double(identity.wire), "-");
    Row(what + QStringLiteral("per start, unchanged: 304 (bytes on the wire)"), double(notModifiedGzip.wire),
        double(identity.wire), "one 304");

    // A day of starts: before, every start took the whole file; now each
    // listener takes the changed file once (gzip) and gets 304 after that.
    const double before = kStartsPerDay * double(identity.sent);
    const double everyStartFirst = kStartsPerDay * double(gzip.sent);
    const double withListeners =
        kListeners * double(gzip.sent) + (kStartsPerDay - kListeners) * double(notModifiedGzip.sent);
    RowGB(what + QStringLiteral("1e6 starts a day, whole file each (server GB/day)"), before, before);
    RowGB(what + QStringLiteral("1e6 starts a day, 1 change, each start a listener's first (server GB/day)"),
          everyStartFirst, before);
    RowGB(what + QStringLiteral("1e6 starts a day, 1 change, 1e5 listeners x 10 starts (server GB/day)"), withListeners,
          before);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = Measure("demo directory", DemoDirectory());
    ok = Measure("10000 entries", TenThousandEntries()) && ok;
    if (!ok)
        std::fprintf(stderr, "nginx could not be started or did not answer as expected\n");
    return ok ? 0 : 1;
}
