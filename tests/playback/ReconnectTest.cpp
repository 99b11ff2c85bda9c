/*
 * Checks the reconnect policy's waits and its time limit without waiting for real. Each test keeps
 * its own clock, a plain number of milliseconds handed to Dropped and Played, and moves it on by
 * the delay each step asks for. The random source is passed in as well, so the expected waits are
 * exact. A run of retries lasts from its first drop until the policy gives up, is reset or hears
 * steady sound.
 */
#include "playback/Reconnect.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Drops with no sound in between, each try failing the moment it is made:
// the waits asked for until the policy gives up (at most `limit` of them).
std::vector<int> WaitsUntilGiveUp(TReconnectPolicy& policy, int64_t& now, size_t limit = 1000)
{
    std::vector<int> waits;
    // The policy is asked once more than there are waits returned: at the limit the last step is
    // discarded and the clock does not move for it.
    for (TReconnectStep step = policy.Dropped(now); !step.giveUp && waits.size() < limit; step = policy.Dropped(now)) {
        waits.push_back(step.delayMs);
        now += step.delayMs;
    }
    return waits;
}

} // namespace

TEST(ReconnectPolicy, WaitsDoubleUpToTenSecondsBetweenHalfAndAllOfTheSchedule)
{
    struct Case {
        const char* what;
        double random;
        std::vector<int> firstWaits;
    };
    const Case cases[] = {
        {"the top of each draw", 1.0, {500, 1000, 2000, 4000, 8000, 10000, 10000}},
        {"the bottom of each draw", 0.0, {250, 500, 1000, 2000, 4000, 5000, 5000}},
        {"the middle", 0.5, {375, 750, 1500, 3000, 6000, 7500, 7500}},
    };
    for (const Case& c : cases) {
        // The draw picks a point between half and all of the scheduled wait: 0.5 turns 500 ms into
        // 375.
        TReconnectPolicy policy({}, [&c] { return c.random; });
        int64_t now = 1000;
        const std::vector<int> waits = WaitsUntilGiveUp(policy, now, c.firstWaits.size());
        EXPECT_EQ(waits, c.firstWaits) << c.what;
        EXPECT_TRUE(policy.Retrying()) << c.what;
    }
}

TEST(ReconnectPolicy, DrawsSpreadOverTheWholeRange)
{
    // The fixed seed gives the same draws in every run of the test.
    QRandomGenerator generator(12345);
    TReconnectPolicy policy({}, [&generator] { return generator.generateDouble(); });
    int lowest = 1 << 30, highest = 0;
    for (int i = 0; i < 2000; ++i) {
        // Makes each drop the first of a run, so the wait stays between 250 and 500 ms.
        policy.Reset();
        const int wait = policy.Dropped(0).delayMs;
        ASSERT_GE(wait, 250);
        ASSERT_LE(wait, 500);
        lowest = std::min(lowest, wait);
        highest = std::max(highest, wait);
    }
    EXPECT_LT(lowest, 260);
    EXPECT_GT(highest, 490);
}

TEST(ReconnectPolicy, GivesUpFiveMinutesAfterTheFirstDropOfARun)
{
    struct Case {
        const char* what;
        int soundMs; // how long each try plays before it drops again; 0: every try fails
    };
    const Case cases[] = {
        {"every try fails", 0},
        {"each try plays 2 s and drops", 2000},
        {"each try plays 29 s and drops", 29000},
    };
    for (const Case& c : cases) {
        TReconnectPolicy policy({}, [] { return 1.0; });
        const int64_t firstDrop = 50000;
        // A minute of sound comes before the first drop, so the run is counted from that drop.
        policy.Played(firstDrop - 60000);
        int64_t now = firstDrop;
        TReconnectStep step = policy.Dropped(now);
        int tries = 0;
        // The bound on tries ends the loop even if the policy never gives up; the assertion below
        // then fails.
        while (!step.giveUp && tries < 10000) {
            now += step.delayMs;
            ++tries;
            if (c.soundMs > 0) {
                policy.Played(now);
                now += c.soundMs;
            }
            step = policy.Dropped(now);
        }
        ASSERT_TRUE(step.giveUp) << c.what;
        EXPECT_GE(now - firstDrop, 5 * 60 * 1000) << c.what;
        // The last try may start just before the limit and still play its sound before it drops;
        // 10 s, the longest wait, is left as slack.
        EXPECT_LE(now - firstDrop, 5 * 60 * 1000 + c.soundMs + 10000) << c.what;
        EXPECT_FALSE(policy.Retrying()) << c.what;
    }
}

TEST(ReconnectPolicy, LastWaitEndsAtTheLimit)
{
    TReconnectPolicy policy(TReconnectTimes{500, 10000, 12000}, [] { return 1.0; });
    int64_t now = 0;
    // 0.5 + 1 + 2 + 4 = 7.5 s, then 4.5 s are left of the 12 s.
    EXPECT_EQ(WaitsUntilGiveUp(policy, now), (std::vector<int>{500, 1000, 2000, 4000, 4500}));
    EXPECT_EQ(now, 12000);
}

TEST(ReconnectPolicy, SteadySoundOrResetStartsAFreshRun)
{
    struct Case {
        const char* what;
        std::function<void(TReconnectPolicy&, int64_t& now)> between;
    };
    const Case cases[] = {
        {"30 s of sound",
         [](TReconnectPolicy& p, int64_t& now) {
             p.Played(now);
             now += 30000;
         }},
        {"reset (stop, another station)", [](TReconnectPolicy& p, int64_t&) { p.Reset(); }},
    };
    for (const Case& c : cases) {
        TReconnectPolicy policy({}, [] { return 1.0; });
        int64_t now = 0;
        ASSERT_EQ(WaitsUntilGiveUp(policy, now, 5).size(), 5u);
        // The five waits took 15.5 s, so the clock stands at 265.5 s. Even with 30 s of sound
        // added it is short of the 5 minutes, so not giving up proves little: the 500 ms wait
        // below shows the fresh run.
        now += 250000; // late in the run
        c.between(policy, now);
        const TReconnectStep step = policy.Dropped(now);
        EXPECT_FALSE(step.giveUp) << c.what;
        EXPECT_EQ(step.delayMs, 500) << c.what;
        int64_t later = now;
        // A fresh run has room for over 30 waits, most of them 10 s; the old one had at most 34.5
        // s left, enough for only a few.
        EXPECT_GT(WaitsUntilGiveUp(policy, later).size(), 30u) << c.what;
    }
}
