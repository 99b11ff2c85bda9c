// 10 000 listeners of one server that goes away for 20 s: when do they ask
// for the stream again? Each follows the player's own reconnect policy; a
// try while the server is away fails at once, the first try after it is
// back succeeds. Printed: the most tries the server sees in any 100 ms (over
// the whole outage and once it is back), and when the last listener is
// back, with the random spread and without it.
#include "playback/Reconnect.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kListeners = 10000;
constexpr int64_t kOutageMs = 20000;
constexpr int64_t kWindowMs = 100;

struct TOutcome {
    int64_t peakPerWindow = 0;
    int64_t peakAfterReturn = 0; // the same among the tries once the server is back
    int64_t allBackAtMs = 0;
    size_t tries = 0;
};

TOutcome Simulate(std::function<double()> random)
{
    std::vector<int64_t> tries;
    TOutcome outcome;
    for (int listener = 0; listener < kListeners; ++listener) {
        TReconnectPolicy policy({}, random);
        policy.Played(-60000);
        int64_t now = 0; // every stream drops the moment the server goes
        for (;;) {
            const TReconnectStep step = policy.Dropped(now);
            if (step.giveUp)
                break;
            now += step.delayMs;
            tries.push_back(now);
            if (now >= kOutageMs) {
                outcome.allBackAtMs = std::max(outcome.allBackAtMs, now);
                break;
            }
        }
    }
    std::sort(tries.begin(), tries.end());
    size_t first = 0;
    for (size_t last = 0; last < tries.size(); ++last) {
        while (tries[last] - tries[first] >= kWindowMs)
            ++first;
        const int64_t inWindow = int64_t(last - first + 1);
        outcome.peakPerWindow = std::max(outcome.peakPerWindow, inWindow);
        if (tries[first] >= kOutageMs)
            outcome.peakAfterReturn = std::max(outcome.peakAfterReturn, inWindow);
    }
    outcome.tries = tries.size();
    return outcome;
}

void Print(const char* figure, double ours, double baseline, const char* goal)
{
    std::printf("BENCH\t%s\t%.0f\t%.0f\t%.2f\t%s\n", figure, ours, baseline, baseline > 0 ? ours / baseline : 0.0,
                goal);
}

} // namespace

int main()
{
    QRandomGenerator generator(20261221);
    const TOutcome spread = Simulate([&generator] { return generator.generateDouble(); });
    const TOutcome exact = Simulate([] { return 1.0; });
    Print("reconnect tries in the busiest 100 ms, 10000 listeners, 20 s outage (with / without spread)",
          double(spread.peakPerWindow), double(exact.peakPerWindow), "spread out");
    Print("reconnect tries in the busiest 100 ms once the server is back (with / without spread)",
          double(spread.peakAfterReturn), double(exact.peakAfterReturn), "spread out");
    Print("last listener back after a 20 s outage (ms, with / without spread)", double(spread.allBackAtMs),
          double(exact.allBackAtMs), "-");
    Print("reconnect tries in all, 10000 listeners, 20 s outage (with / without spread)", double(spread.tries),
          double(exact.tries), "-");
    return 0;
}
