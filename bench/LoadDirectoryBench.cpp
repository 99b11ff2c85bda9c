// Time to fill the station list from a local copy of 1 000, 10 000 and
// 100 000 entries, through the window's own LoadDirectory.
#include "ErrorHandler.h"
#include "support/Fakes.h"
#include "Main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray Directory(int entries)
{
    QByteArray file = "[INFO]\r\nVerzija=v1.1\r\n";
    const char* sections[] = {"BiH", "CG", "CRO", "MK", "SLO", "SRB", "OSTALI"};
    for (int s = 0; s < 7; ++s) {
        file += QByteArray("[") + sections[s] + "]\r\n";
        for (int i = s; i < entries; i += 7)
            file += "Radio " + QByteArray::number(i) + "=http://stream.example/" + QByteArray::number(i)
                + "?id#1|128k\r\n";
    }
    return file;
}

double MedianMs(TRadio& radio, int runs)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        radio.LoadDirectory();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    QTemporaryDir dir;
    double previous = 0;
    for (int entries : {1000, 10000, 100000}) {
        const QString path = dir.filePath(QStringLiteral("lista.dat"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(Directory(entries));
        file.close();
        TFakes fakes;
        TRadio radio(FakePlatform(path, fakes));
        // Small loads take a few milliseconds: more runs keep their median steady.
        const double ms = MedianMs(radio, entries >= 100000 ? 3 : entries >= 10000 ? 9 : 31);
        if (radio.Lista == nullptr)
            return 1;
        const QString goal = entries == 10000 ? QStringLiteral("<= 150 ms") : QStringLiteral("-");
        std::printf("BENCH\tLoadDirectory %d entries (ms)\t%.1f\t-\t-\t%s\n", entries, ms, qPrintable(goal));
        if (previous > 0)
            std::printf("BENCH\tLoadDirectory growth %dx entries (time ratio)\t%.2f\t-\t-\t<= 11\n", 10,
                        ms / previous);
        previous = ms;
    }
    return 0;
}
