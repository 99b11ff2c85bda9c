// The two engines and the moves between them (open ahead, let out, hand
// over, drop), on fake engines that log what is heard: "A+" when station
// A's sound goes out, "A-" when it stops.
#include "playback/EngineSwitch.h"
#include "support/Fakes.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// Drives a TEngineSwitch over fake engines and checks which sounds, events and opens come out of
// it. A table of cases runs its steps on a fresh rig, then compares the final phase, the ordered
// log of sounds, the events passed on and the number of opens. The tests play the engines' part
// themselves: after asking the switch for a station they find the engine that opened its address
// and make it play, fail, end or report. Two further tests cover volume, buffering time and
// closing, and the switch used through TEngine alone.
const QString kA = QStringLiteral("http://127.0.0.1:9/a.mp3");
const QString kB = QStringLiteral("http://127.0.0.1:9/b.mp3");
const QString kC = QStringLiteral("http://127.0.0.1:9/c.mp3");

// A switch over fake engines, what is heard and what it passes on.
struct TRig {
    // Declared before the switch, because FakeEngines is handed references to both logs while the
    // switch is being built; members are built in this order and destroyed in reverse, so the logs
    // also outlive the switch.
    QList<TFakeEngine*> engines;
    QStringList heard;
    QStringList told; // the switch's events, "Playing 128000", "Title x"...
    TEngineSwitch engineSwitch{FakeEngines(engines, &heard)};

    TRig()
    {
        TEngineSwitch* s = &engineSwitch;
        // Opening is not logged by this rig, so the expected lists below start with the first
        // Playing or Title even after a plain open.
        QObject::connect(s, &TEngine::Playing, [this](int rate) { told << QStringLiteral("Playing %1").arg(rate); });
        QObject::connect(s, &TEngine::BitRateChanged,
                         [this](int rate) { told << QStringLiteral("Rate %1").arg(rate); });
        QObject::connect(s, &TEngine::Ended, [this] { told << QStringLiteral("Ended"); });
        QObject::connect(s, &TEngine::Failed, [this] { told << QStringLiteral("Failed"); });
        QObject::connect(s, &TEngine::TitleChanged, [this](const QString& t) { told << QStringLiteral("Title ") + t; });
    }
    // The engine whose latest open is `address`.
    TFakeEngine& On(const QString& address) { return ExpectEngineOpenedWith(engines, address); }
    int Opens() const { return OpensOf(engines); }
    // A sounds, as after a plain open.
    void PlayA()
    {
        // Leaves "A+" in heard and "Playing 128000" in told, which is how the expected lists of
        // the cases using it begin.
        engineSwitch.Open(kA);
        On(kA).Play(128000);
    }
};

using P = TSwitchPhase;

} // namespace

TEST(EngineSwitch, OpensAheadLetsOutHandsOverAndDrops)
{
    struct Case {
        const char* what;
        // Works on a rig made for this case alone; the fields after it describe that rig once the
        // steps have returned, so checks on moments in between stand inside the steps.
        std::function<void(TRig&)> steps;
        TSwitchPhase phase;
        QStringList heard;
        QStringList told;
        int opens;
    };
    const Case cases[] = {
        {"opened ahead and ready, it says nothing and is not heard",
         [](TRig& r) {
             r.engineSwitch.OpenAhead(kA);
             r.On(kA).Play(128000);
             // One entry, false: the single open was made with its output held back, which is why
             // playing adds nothing to heard.
             EXPECT_EQ(r.On(kA).outputNow, QList<bool>{false});
         },
         P::ReadyAhead,
         {},
         {},
         1},
        {"asked for when ready and nothing sounds, it is let out at once",
         [](TRig& r) {
             r.engineSwitch.OpenAhead(kA);
             r.On(kA).Play(128000);
             // Being let out tells the title first, here still empty, and then the rate the engine
             // had reported while silent. A plain open that plays gives no such "Title " line.
             r.engineSwitch.Ask(kA, false);
         },
         P::Idle,
         {"A+"},
         {"Title ", "Playing 128000"},
         1},
        {"asked for before it is ready, it is let out and heard once ready",
         [](TRig& r) {
             r.engineSwitch.OpenAhead(kA);
             r.engineSwitch.Ask(kA, false);
             // Ask came first, so it is this report that lets the sound out; the events end up the
             // same as when the engine was ready beforehand.
             r.On(kA).Play(128000);
         },
         P::Idle,
         {"A+"},
         {"Title ", "Playing 128000"},
         1},
        {"a switch keeps the station before until the new one is ready, then stops it in the same turn",
         [](TRig& r) {
             r.PlayA();
             r.engineSwitch.Ask(kB, true);
             EXPECT_EQ(r.engineSwitch.Phase(), P::Switching);
             EXPECT_EQ(r.heard, QStringList{"A+"});
             // Nothing in these steps waits or runs an event loop, so stopping A and letting out B
             // must both happen inside this call. "A-" before "B+" in the log shows that the two
             // do not overlap.
             r.On(kB).Play(96000);
         },
         P::Idle,
         {"A+", "A-", "B+"},
         {"Playing 128000", "Title ", "Playing 96000"},
         2},
        {"a switch to a station opened ahead and ready hands over at once",
         [](TRig& r) {
             r.PlayA();
             r.engineSwitch.OpenAhead(kB);
             r.On(kB).Play(96000);
             // B has already reported ready, so no further engine event is needed. Two opens in
             // all: the early connection is used, not opened again.
             r.engineSwitch.Ask(kB, true);
         },
         P::Idle,
         {"A+", "A-", "B+"},
         {"Playing 128000", "Title ", "Playing 96000"},
         2},
        {"a switch to a station opened ahead but not ready waits for it",
         [](TRig& r) {
             r.PlayA();
             r.engineSwitch.OpenAhead(kB);
             r.engineSwitch.Ask(kB, true);
             EXPECT_EQ(r.engineSwitch.Phase(), P::Switching);
             r.On(kB).Play(96000);
         },
         P::Idle,
         {"A+", "A-", "B+"},
         {"Playing 128000", "Title ", "Playing 96000"},
         2},
        {"a switch whose new station fails stops the one before and passes the failure on",
         [](TRig& r) {
             r.PlayA();
             r.engineSwitch.Ask(kB, true);
             // A had kept sounding for B's sake. With B gone the switch does not go back to A: it
             // ends Idle and silent, with one Failed.
             r.On(kB).Fail(TEngineFailure::CannotOpen);
         },
         P::Idle,
         {"A+", "A-"},
         {"Playing 128000", "Failed"},
         2},
        {"the station before dropping during a switch is nobody's news",
         [](TRig& r) {
             r.PlayA();
             r.engineSwitch.Ask(kB, true);
             // A's end shows in heard as "A-", but no Ended is told, since the listener has
             // already asked for B; the switch goes on waiting for B.
             r.On(kA).End(TEngineEnd::Dropped);
             r.On(kB).Play(96000);
         },
         P::Idle,
         {"A+", "A-", "B+"},
         {"Playing 128000", "Title ", "Playing 96000"},
         2},
        {"the new station's title waits for its sound",
         [](TRig& r) {
             r.PlayA();
             r.On(kA).SetTitle("a");
             r.engineSwitch.Ask(kB, true);
             r.On(kB).SetTitle("b");
             // Title() goes with what is heard, not with what was asked for last, until B plays.
             EXPECT_EQ(r.engineSwitch.Title(), "a") << "A is heard";
             r.On(kB).Play(96000);
             EXPECT_EQ(r.engineSwitch.Title(), "b");
         },
         P::Idle,
         {"A+", "A-", "B+"},
         {"Playing 128000", "Title a", "Title b", "Playing 96000"},
         2},
        {"another station asked for during a switch takes the new one's place; the one before still sounds",
         [](TRig& r) {
             r.PlayA();
             r.engineSwitch.Ask(kB, true);
             // The false does not cut A off: the switch stays in Switching. Three opens with at
             // most two engines means that C is opened on an engine used before.
             r.engineSwitch.Ask(kC, false);
             EXPECT_EQ(r.engineSwitch.Phase(), P::Switching);
             r.On(kC).Play(64000);
         },
         P::Idle,
         {"A+", "A-", "C+"},
         {"Playing 128000", "Title ", "Playing 64000"},
         3},
        {"nothing is opened ahead during a switch",
         [](TRig& r) {
             r.PlayA();
             r.engineSwitch.Ask(kB, true);
             r.engineSwitch.OpenAhead(kC);
             // Dropping must not touch B either: it is being switched to, not held ahead, so the
             // phase stays Switching.
             r.engineSwitch.DropAhead();
         },
         P::Switching,
         {"A+"},
         {"Playing 128000"},
         2},
        {"opened ahead and failed, it is forgotten; asked for later, it is opened anew with its sound",
         [](TRig& r) {
             r.engineSwitch.OpenAhead(kA);
             r.On(kA).Fail(TEngineFailure::CannotOpen);
             EXPECT_EQ(r.engineSwitch.Phase(), P::Idle);
             // The failure has cleared the early open, so this makes a second one, and with no
             // "Title " before Playing it behaves like a plain open. No Failed was told for the
             // first.
             r.engineSwitch.Ask(kA, false);
             r.On(kA).Play(128000);
         },
         P::Idle,
         {"A+"},
         {"Playing 128000"},
         2},
        {"dropped, the early connection is closed and its late news unheard",
         [](TRig& r) {
             r.engineSwitch.OpenAhead(kA);
             r.engineSwitch.DropAhead();
             EXPECT_EQ(r.On(kA).stops, 1);
             // An engine may still report after it was stopped; the switch must not take that as
             // the station being ready.
             r.On(kA).Play(128000);
         },
         P::Idle,
         {},
         {},
         1},
        {"a plain open closes what is opened ahead",
         [](TRig& r) {
             r.engineSwitch.OpenAhead(kB);
             r.PlayA();
             EXPECT_EQ(r.On(kB).stops, 1);
             // The same late report, now while A is sounding: it must neither stop A nor add an
             // event.
             r.On(kB).Play(96000);
         },
         P::Idle,
         {"A+"},
         {"Playing 128000"},
         2},
        {"a rate measured later is passed on for the current station only",
         [](TRig& r) {
             r.engineSwitch.Open(kA);
             r.On(kA).Play(0);
             r.On(kA).MeasureBitRate(127000);
             r.engineSwitch.Ask(kB, true);
             // A is still heard, but B is the current station from Ask on, so this rate is left
             // out, while 127000 before it was passed on.
             r.On(kA).MeasureBitRate(128000);
         },
         P::Switching,
         {"A+"},
         {"Playing 0", "Rate 127000"},
         2},
        {"stop during a switch silences both",
         [](TRig& r) {
             r.PlayA();
             r.engineSwitch.Ask(kB, true);
             r.engineSwitch.Stop();
             // At least one, not exactly one: the stop may reach the engine more than once.
             EXPECT_GE(r.On(kB).stops, 1);
         },
         P::Idle,
         {"A+", "A-"},
         {"Playing 128000"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRig r;
        c.steps(r);
        EXPECT_EQ(r.engineSwitch.Phase(), c.phase);
        EXPECT_EQ(r.heard, c.heard);
        EXPECT_EQ(r.told, c.told);
        EXPECT_EQ(r.Opens(), c.opens);
        EXPECT_LE(r.engines.size(), 2) << "two engines at most";
        // Counts only what sounds at the end; overlaps during the steps would show in the order of
        // heard.
        int sounding = 0;
        for (const TFakeEngine* engine : r.engines)
            sounding += engine->sounding ? 1 : 0;
        EXPECT_LE(sounding, 1) << "never two stations heard at once";
    }
}

TEST(EngineSwitch, SettingsReachBothEnginesAndCloseEndsThem)
{
    TRig r;
    // Set before the second engine exists, so finding 1000 on both shows that the switch gives the
    // setting to engines made later.
    r.engineSwitch.SetBufferingTime(1000);
    r.engineSwitch.SetVolume(70);
    r.engineSwitch.OpenAhead(kA); // the second engine is made now
    // Stops the test here, as the loops below would pass with one engine and prove nothing about
    // the second.
    ASSERT_EQ(r.engines.size(), 2);
    r.engineSwitch.SetVolume(40);
    for (const TFakeEngine* engine : r.engines) {
        EXPECT_EQ(engine->buffering, 1000);
        EXPECT_EQ(engine->volume, 40);
    }
    r.engineSwitch.Close();
    for (const TFakeEngine* engine : r.engines)
        EXPECT_EQ(engine->closes, 1);
}

namespace {

// The switch is itself an engine: driven and heard through TEngine alone, it
// passes on the current engine's events, and it keeps the one volume, which
// an engine made later starts with.
TEST(EngineSwitchAsEngine, IsDrivenAndHeardAsAnEngineAndKeepsTheVolume)
{
    QList<TFakeEngine*> engines;
    TEngineSwitch engineSwitch{FakeEngines(engines)};
    TEngine& engine = engineSwitch;
    QStringList told;
    QObject::connect(&engine, &TEngine::Opening, [&] { told << QStringLiteral("Opening"); });
    QObject::connect(&engine, &TEngine::Playing, [&](int rate) { told << QStringLiteral("Playing %1").arg(rate); });
    QObject::connect(&engine, &TEngine::TitleChanged, [&](const QString& t) { told << QStringLiteral("Title ") + t; });

    engine.SetVolume(130);
    // A volume above the range is held to 100, and it is this value, not 130, that the later
    // engine gets below.
    EXPECT_EQ(engineSwitch.Volume(), 100);
    engine.Open(kA);
    ExpectEngineOpenedWith(engines, kA).Play(128000);
    ExpectEngineOpenedWith(engines, kA).SetTitle(QStringLiteral("Pjesma"));
    EXPECT_EQ(told, (QStringList{"Opening", "Playing 128000", "Title Pjesma"}));
    EXPECT_EQ(engine.BitRate(), 128000);
    EXPECT_EQ(engine.Title(), QStringLiteral("Pjesma"));

    engineSwitch.OpenAhead(kB); // the second engine is made now
    ASSERT_EQ(engines.size(), 2);
    EXPECT_EQ(engines.back()->volume, 100);
    // With both engines made, a change must reach the one held ahead too, or the volume would jump
    // when it is let out.
    engine.SetVolume(35);
    for (TFakeEngine* each : engines)
        EXPECT_EQ(each->volume, 35);
    EXPECT_EQ(engineSwitch.Volume(), 35);
}

} // namespace
