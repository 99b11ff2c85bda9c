// How long reading a large directory file takes, and whether the time grows
// in step with the number of entries. Prints its figures; asserts nothing.
#include "directory/DirectoryRows.h"
#include "directory/ProfileReader.h"
#include "text/TextDecoding.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A directory of `entries` entries spread over the list sections, in the
// region's code page with CR LF line ends, the way the server writes it.
std::string MakeDirectory(int entries)
{
    std::string file = "[INFO]\r\nVerzija=v1.1\r\nInfo=Dobrodo\x9Ali na Kavora Radio\r\nPoruka=\r\n";
    const int perSection = entries / int(kDirectorySections.size());
    int written = 0;
    for (std::size_t s = 0; s < kDirectorySections.size(); ++s) {
        file += "[" + std::string(kDirectorySections[s]) + "]\r\n";
        const int count = s + 1 == kDirectorySections.size() ? entries - written : perSection;
        for (int i = 0; i < count; ++i, ++written) {
            const std::string n = std::to_string(written);
            if (i % 50 == 0)
                file += "\xA4Grad " + n + "=\r\n";
            else
                file += "Radio \x8A"
                        "aban "
                    + n + "=http://stream" + n + ".example.net:8000/live?id#" + n + "&fmt#mp3|128k\r\n";
        }
    }
    return file;
}

double MedianMs(const std::function<std::size_t()>& run, int runs)
{
    static volatile std::size_t sink = 0;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        sink = sink + run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct TFigures {
    double parse;
    double open;
    double entries;
    double rows;
};

TFigures Measure(const std::string& bytes, const QString& path, int runs)
{
    TFigures f{};
    f.parse = MedianMs([&] { return TProfileFile::FromBytes(bytes).Bytes().size(); }, runs);
    f.open = MedianMs([&] { return TProfileFile::Open(path).Bytes().size(); }, runs);
    f.entries = MedianMs(
        [&] {
            const TProfileFile file = TProfileFile::FromBytes(bytes);
            std::size_t n = 0;
            for (std::string_view section : kDirectorySections)
                n += file.ReadSectionValues(section).size();
            return n;
        },
        runs);
    f.rows = MedianMs(
        [&] {
            const TProfileFile file = TProfileFile::FromBytes(bytes);
            const TTextEncoding encoding = DetectDirectoryEncoding(file.Bytes());
            std::size_t n = 0;
            for (std::string_view section : kDirectorySections)
                n += SectionRows(file, section, encoding).size();
            return n;
        },
        runs);
    return f;
}

} // namespace

int main()
{
#ifdef __GLIBC__
    // Every large block fresh from the system, as at the program's one
    // reading per start. Left alone, glibc keeps freed blocks under 32 MB for
    // reuse, so the small file's repeated runs would be warm and the large
    // file's cold, and the ratio would measure the allocator.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    QTemporaryDir dir;
    const int sizes[] = {100000, 1000000};
    TFigures figures[2];
    std::printf("%-10s %8s %10s %10s %12s %10s   (median ms)\n", "entries", "MB", "parse", "open", "+entries", "+rows");
    for (int i = 0; i < 2; ++i) {
        const std::string bytes = MakeDirectory(sizes[i]);
        const QString path = dir.filePath(QStringLiteral("lista-%1.dat").arg(sizes[i]));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        out.close();
        figures[i] = Measure(bytes, path, i == 0 ? 21 : 9);
        std::printf("%-10d %8.1f %10.2f %10.2f %12.2f %10.2f\n", sizes[i], double(bytes.size()) / 1e6, figures[i].parse,
                    figures[i].open, figures[i].entries, figures[i].rows);
    }
    std::printf("parse: 100000 entries in %.2f ms (goal <= 50)\n", figures[0].parse);
    std::printf("ratio 10x entries / time: parse %.2f, open %.2f, +entries %.2f, +rows %.2f (goal <= 11)\n",
                figures[1].parse / figures[0].parse, figures[1].open / figures[0].open,
                figures[1].entries / figures[0].entries, figures[1].rows / figures[0].rows);
    std::printf("BENCH\tparse 100000 entries (ms, median)\t%.2f\t-\t-\t<= 50 ms\n", figures[0].parse);
    std::printf("BENCH\tparse growth 10x entries (time ratio)\t%.2f\t-\t-\t<= 11\n",
                figures[1].parse / figures[0].parse);
    return 0;
}
