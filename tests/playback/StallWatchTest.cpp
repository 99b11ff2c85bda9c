#include "playback/StallWatch.h"

#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// What happens to a station, 0.1 s at a time; Tick is asked after each step.
enum class TStep {
    Bytes,             // the heard engine read on
    NoBytes,           // it reported, having read nothing new
    Starved,           // it reported its sound ran out, nothing new read
    StarvedButReading, // its sound ran out, but bytes trickle in
    Quiet,             // nothing reported (an open under way)
};

struct TRun {
    TStallWatch watch;
    int64_t now = 0;
    double readUpTo = 0;
    double buffered = 3;             // seconds held, as an icecast stream's burst gives
    std::vector<int64_t> freshOpens; // when OpenAfresh was answered
    int64_t gaveUpAt = -1;

    explicit TRun(
        TStallTimes times, std::function<double()> random = [] { return 0.0; })
        : watch(times, std::move(random))
    {}

    void Step(TStep what, bool finite = false)
    {
        now += 100;
        if (what == TStep::Bytes || what == TStep::StarvedButReading)
            readUpTo += 0.1;
        if (what != TStep::Quiet)
            watch.Intake(now,
                         {.readUpTo = readUpTo,
                          .buffered = buffered,
                          .finite = finite,
                          .starved = what == TStep::Starved || what == TStep::StarvedButReading});
        switch (watch.Tick(now)) {
        case TStallStep::OpenAfresh:
            freshOpens.push_back(now);
            break;
        case TStallStep::GiveUp:
            gaveUpAt = now;
            break;
        case TStallStep::Nothing:
            break;
        }
    }
    void Steps(TStep what, int count, bool finite = false)
    {
        for (int i = 0; i < count; ++i)
            Step(what, finite);
    }
};

} // namespace

// When the watch opens a fresh connection, by what the heard engine says it
// read: 1.5 s without a byte; tries of 1.5 s (the bottom of their draw).
TEST(StallWatch, OpensAfreshOnlyWhenALiveStreamReadsNothing)
{
    struct Case {
        const char* what;
        std::function<void(TRun&)> run; // after 1 s of sound with bytes
        std::vector<int64_t> freshOpens;
        bool silent;
    };
    const Case cases[] = {
        {"bytes keep coming: nothing", [](TRun& r) { r.Steps(TStep::Bytes, 100); }, {}, false},
        {"bytes stop: a fresh connection 1.5 s after the last one",
         [](TRun& r) { r.Steps(TStep::NoBytes, 16); },
         {2500},
         false},
        {"a pause in bytes shorter than that: nothing",
         [](TRun& r) {
             for (int i = 0; i < 10; ++i) {
                 r.Steps(TStep::NoBytes, 14);
                 r.Step(TStep::Bytes);
             }
         },
         {},
         false},
        {"bytes in bursts (a segmented stream) while far more than 8 s is held: no alarm, until it is not",
         [](TRun& r) {
             r.buffered = 20;
             for (int i = 0; i < 5; ++i) {
                 r.Steps(TStep::NoBytes, 39);
                 r.Step(TStep::Bytes);
             }
             r.buffered = 7;
             r.Steps(TStep::NoBytes, 80); // the pauses seen were 4 s
         },
         {29000},
         false},
        {"bytes once 1.5 s apart: a pause of twice that is allowed, no longer",
         [](TRun& r) {
             r.Steps(TStep::NoBytes, 14);
             r.Steps(TStep::Bytes, 11); // the first 1.5 s after the one before
             r.Steps(TStep::NoBytes, 40);
         },
         {6500},
         false},
        {"a finite item (a file) whose bytes stop: never",
         [](TRun& r) { r.Steps(TStep::NoBytes, 100, true); },
         {},
         false},
        {"paused for its buffer while bytes still trickle in (a slow path): nothing, and silent",
         [](TRun& r) { r.Steps(TStep::StarvedButReading, 100); },
         {},
         true},
        {"paused for its buffer with nothing read: a fresh connection, silent",
         [](TRun& r) { r.Steps(TStep::Starved, 16); },
         {2500},
         true},
        {"the engine stops reporting altogether: time alone tells",
         [](TRun& r) { r.Steps(TStep::Quiet, 16); },
         {2500},
         false},
        {"Stop: nothing more",
         [](TRun& r) {
             r.watch.Stop();
             r.Steps(TStep::NoBytes, 100);
         },
         {},
         false},
        {"a try that never sounds is replaced each 1.5 s",
         [](TRun& r) { r.Steps(TStep::Starved, 16 + 15 + 15); },
         {2500, 4000, 5500},
         true},
        {"the fresh connection sounds: watched afresh, from its own bytes",
         [](TRun& r) {
             r.Steps(TStep::NoBytes, 16);
             r.watch.Sounding(r.now);
             r.readUpTo = 0; // a new connection's own clock
             r.Steps(TStep::Bytes, 50);
             r.Steps(TStep::NoBytes, 15);
         },
         {2500, 9100},
         false},
        {"a try refused: the reconnect policy's to space, nothing here until its try",
         [](TRun& r) {
             r.Steps(TStep::NoBytes, 16);
             r.watch.Dropped();
             r.Steps(TStep::Quiet, 50);
             r.watch.TryStarted(r.now);
             r.Steps(TStep::Quiet, 15);
         },
         {2500, 9100},
         false},
        {"a drop the policy handles, its try hanging: cut short as well",
         [](TRun& r) {
             r.watch.Dropped();
             r.Steps(TStep::Quiet, 5);
             r.watch.TryStarted(r.now);
             r.Steps(TStep::Quiet, 15);
         },
         {3000},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRun r({.silentAfterMs = 1500, .tryShortestMs = 1500, .tryLongestMs = 2500});
        r.watch.Sounding(0);
        r.Steps(TStep::Bytes, 10);
        c.run(r);
        EXPECT_EQ(r.freshOpens, c.freshOpens);
        EXPECT_EQ(r.watch.Silent(), c.silent);
        EXPECT_EQ(r.gaveUpAt, -1);
    }
}

// What a long outage costs a server, with the listener's times: a fresh
// connection 1 s after the last byte, then tries of 1 to 1.7 s, spaced out
// to 5 to 10 s after the first minute, given up after five.
TEST(StallWatch, TriesDuringAnOutageAreSpreadCappedAndGivenUp)
{
    const auto random = [] { return QRandomGenerator::global()->generateDouble(); };
    TRun r({}, random);
    r.watch.Sounding(0);
    r.Steps(TStep::Bytes, 10);
    const int64_t lastByte = r.now;
    while (r.gaveUpAt < 0 && r.now < 10 * 60 * 1000)
        r.Step(TStep::Starved);
    std::map<int64_t, int> perMinute;
    for (size_t i = 0; i < r.freshOpens.size(); ++i) {
        ++perMinute[(r.freshOpens[i] - lastByte) / 60000];
        if (i == 0)
            continue;
        const int64_t gap = r.freshOpens[i] - r.freshOpens[i - 1];
        const bool slow = r.freshOpens[i - 1] - lastByte >= 60000;
        // The ticks are 0.1 s apart: a gap is at most one tick longer.
        EXPECT_GE(gap, slow ? 5000 : 1000) << "try " << i;
        EXPECT_LE(gap, slow ? 10100 : 1800) << "try " << i;
    }
    EXPECT_EQ(r.freshOpens.front() - lastByte, 1000);
    EXPECT_GE(perMinute[0], 34);
    EXPECT_LE(perMinute[0], 61);
    for (int minute = 1; minute < 5; ++minute) {
        EXPECT_GE(perMinute[minute], 6) << "minute " << minute;
        EXPECT_LE(perMinute[minute], 12) << "minute " << minute;
    }
    EXPECT_NEAR(static_cast<double>(r.gaveUpAt - lastByte), 5 * 60 * 1000, 100);
    EXPECT_EQ(r.watch.Phase(), TStallPhase::Off);

    // Listeners whose station's path comes back at once: their next tries
    // spread over the draw rather than arriving in one instant.
    std::map<int64_t, int> firstTryAfterReturn; // by 100 ms slice
    for (int listener = 0; listener < 1000; ++listener) {
        TRun l({}, random);
        l.now = QRandomGenerator::global()->bounded(1000) * 10; // each lost the path at its own moment
        l.watch.Sounding(l.now);
        l.Steps(TStep::Bytes, 5);
        while (l.now < 30000)
            l.Step(TStep::Starved);
        while (l.freshOpens.empty() || l.freshOpens.back() <= 30000)
            l.Step(TStep::Starved);
        ++firstTryAfterReturn[(l.freshOpens.back() - 30000) / 100];
    }
    int busiest = 0;
    for (const auto& [slice, count] : firstTryAfterReturn)
        busiest = std::max(busiest, count);
    std::printf("[ figure ] 1000 listeners, path back after 30 s: at most %d tries in one 100 ms slice\n", busiest);
    EXPECT_LE(busiest, 150);
}
