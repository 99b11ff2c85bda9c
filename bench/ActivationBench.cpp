// Activation to first audio out through the player the window uses, and a
// station switch while playing. Prints one line per figure, in seconds:
//   activate <bufferingTime> <median> <each...>
//   switch <bufferingTime> <median> <each...>
// Usage: activation_probe URL_A URL_B [RUNS]
// Sound goes nowhere, in real time.
#include "playback/engine/MpvEngine.h"
#include "playback/StationPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool WaitFor(TPlayer& player, TPlayState state, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (player.Status().state != state) {
        if (clock.elapsed() > timeoutMs || player.Status().state == TPlayState::Ready)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void Spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Seconds from assigning `url` to the first audio out.
double TimeToPlaying(TPlayer& player, const QString& url)
{
    QElapsedTimer clock;
    clock.start();
    player.Play({QString(), url});
    if (!WaitFor(player, TPlayState::Playing, 10000))
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

void Print(const char* what, int buffering, std::vector<double> runs)
{
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n == 0 ? -1 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::printf("%s %d %.3f", what, buffering, median);
    for (double r : runs)
        std::printf(" %.3f", r);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s URL_A URL_B [RUNS]\n", argv[0]);
        return 2;
    }
    const QString a = QString::fromLocal8Bit(argv[1]);
    const QString b = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;

    for (const int buffering : {1000, 0}) {
        // One player for the whole run, as the window has.
        TStationPlayer player(MpvEngines({.output = TSoundOutput::Nowhere}));
        player.setBufferingTime(buffering);
        Spin(200);
        std::vector<double> activate, change;
        for (int i = 0; i < runs; ++i) {
            const double t = TimeToPlaying(player, a);
            if (t >= 0)
                activate.push_back(t);
            Spin(700);
            const double s = TimeToPlaying(player, b);
            if (s >= 0)
                change.push_back(s);
            Spin(300);
            player.stop();
            Spin(300);
        }
        Print("activate", buffering, activate);
        Print("switch", buffering, change);
        player.close();
    }
    return 0;
}
