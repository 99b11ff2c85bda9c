// A million rows against ten: what they cost in memory, how much longer the
// window's start takes with them (against the time iconv takes to read the
// same file in the same run), and the longest the window does not answer
// when a region button is clicked while they are shown. Each size starts in
// a process of its own, offscreen, so that one's memory does not count in
// the other's.
#include "Main.h"
#include "faults/UiLag.h"
#include "support/Fakes.h"
#include "window/ErrorHandler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kChildFlag = "--one-size";

// `entries` stations over the seven regions, after two links and a station
// of the product's own, in the server's single-byte code page.
QByteArray Directory(int entries)
{
    QByteArray file = "[INFO]\r\nVerzija=v1.1\r\n[LINKS]\r\nPortal=http://portal.example/\r\n"
                      "[Kavora]\r\nKavora Pop=http://stream.example/pop\r\n";
    const char* sections[] = {"BiH", "CG", "CRO", "MK", "SLO", "SRB", "OSTALI"};
    for (int s = 0; s < 7; ++s) {
        file += QByteArray("[") + sections[s] + "]\r\n";
        for (int i = s; i < entries; i += 7)
            file += "Radio \x8A"
                    "aban "
                + QByteArray::number(i) + "=http://stream.example/" + QByteArray::number(i) + "?id#1|128k\r\n";
    }
    return file;
}

qint64 ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Runs the event loop until `signal` of `sender` comes, or `timeoutMs` pass.
template <typename Sender, typename Signal>
bool RunUntil(Sender* sender, Signal signal, int timeoutMs)
{
    QEventLoop loop;
    bool came = false;
    QObject::connect(sender, signal, &loop, [&] {
        came = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return came;
}

// One size, in this process: "start ms, resident bytes, longest lag ms".
int MeasureOneSize(const QString& path, int entries)
{
    TFakes fakes;
    QElapsedTimer start;
    start.start();
    const auto radioStarted = StartedRadio(FakePlatform(path, fakes));
    TRadio& radio = *radioStarted;
    const double startMs = double(start.nsecsElapsed()) / 1e6;
    if (radio.Lista == nullptr)
        return 1;
    const qint64 resident = ResidentBytes();

    radio.show();
    QElapsedTimer exposed;
    exposed.start();
    while (!(radio.windowHandle() && radio.windowHandle()->isExposed()) && exposed.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    // The click comes from the event loop, as the listener's does, with the
    // lag probe ticking before, during and after its load.
    TUiLag lag;
    QTimer::singleShot(50, radio.BiH, &QPushButton::click);
    const bool loaded = RunUntil(&radio, &TRadio::ListLoaded, 60000);
    QEventLoop after;
    QTimer::singleShot(100, &after, &QEventLoop::quit);
    after.exec();
    std::printf("%d\t%.1f\t%lld\t%lld\n", entries, startMs, static_cast<long long>(resident),
                static_cast<long long>(loaded ? lag.LongestLagMs() : -1));
    return loaded ? 0 : 1;
}

struct TSize {
    double startMs = 0;
    double residentMiB = 0;
    double lagMs = 0;
};

std::optional<TSize> RunOneSize(const QString& self, const QString& path, int entries)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QString::fromLatin1(kChildFlag), path, QString::number(entries)});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('\t');
    if (fields.size() != 4)
        return std::nullopt;
    return TSize{fields[1].toDouble(), fields[2].toDouble() / (1024.0 * 1024.0), fields[3].toDouble()};
}

// The time iconv takes to read the file and convert it, as any program must
// read it once: the yardstick the start is measured against.
double IconvMs(const QString& path)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        QProcess iconv;
        iconv.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        iconv.start(QStringLiteral("iconv"),
                    {QStringLiteral("-f"), QStringLiteral("WINDOWS-1250"), QStringLiteral("-t"),
                     QStringLiteral("UTF-8"), path});
        if (!iconv.waitForFinished(60000) || iconv.exitCode() != 0)
            return -1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int Measure(const QString& self)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.dat"));
    const QString large = dir.filePath(QStringLiteral("large.dat"));
    for (const auto& [path, entries] : {std::pair{small, 10}, std::pair{large, 1000000}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Directory(entries)) < 0)
            return 1;
    }
    // Each size three times, the median start kept; memory and lag from the same runs.
    const auto median = [&](const QString& path, int entries) -> std::optional<TSize> {
        std::vector<TSize> runs;
        for (int run = 0; run < 3; ++run) {
            const std::optional<TSize> one = RunOneSize(self, path, entries);
            if (!one)
                return std::nullopt;
            runs.push_back(*one);
        }
        std::sort(runs.begin(), runs.end(), [](const TSize& a, const TSize& b) { return a.startMs < b.startMs; });
        TSize result = runs[1];
        for (const TSize& run : runs)
            result.lagMs = std::max(result.lagMs, run.lagMs);
        return result;
    };
    const std::optional<TSize> ten = median(small, 10);
    const std::optional<TSize> million = median(large, 1000000);
    const double iconvMs = IconvMs(large);
    if (!ten || !million || iconvMs <= 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double bytes = double(QFileInfo(large).size());
    std::printf("BENCH\tStation list, 1 000 000 rows against 10: resident memory more (MiB)\t%.1f\t-\t-\t<= 200\n",
                million->residentMiB - ten->residentMiB);
    std::printf("BENCH\tStation list, 1 000 000 rows: bytes a row over 10 rows' window (B)\t%.0f\t-\t-\t-\n",
                (million->residentMiB - ten->residentMiB) * 1024 * 1024 / 1e6);
    std::printf("BENCH\tWindow start, 1 000 000 rows against 10: longer by (ms; peer: iconv reads the %.1f MB file)"
                "\t%.1f\t%.1f\t%.2f\t<= 4\n",
                bytes / 1e6, million->startMs - ten->startMs, iconvMs, (million->startMs - ten->startMs) / iconvMs);
    std::printf("BENCH\tRegion button over 1 000 000 rows: longest the window does not answer (ms, of 3 runs)"
                "\t%.0f\t-\t-\t<= 50\n",
                million->lagMs);
    std::printf(
        "BENCH\tRegion button over 10 rows: longest the window does not answer (ms, of 3 runs)\t%.0f\t-\t-\t-\n",
        ten->lagMs);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) {
        TApplication application(argc, argv);
        return MeasureOneSize(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    return Measure(QCoreApplication::applicationFilePath());
}
