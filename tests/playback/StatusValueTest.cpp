// The player's status as one value: what each status change carries (state,
// bit rate, station name, title), read from the signal alone, with no call
// back to the player, on fake engines.
#include "playback/StationPlayer.h"
#include "support/Fakes.h"
#include "support/QtPrinting.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Calls on a station player and events on its fake engines are replayed, and the status values
// carried by StatusChange are compared with a written list. Each table row runs on a rig of its
// own, so no state passes from one row to the next. The spy is attached after a row's preparation,
// so only the changes its steps cause are counted. A second test alters the engine's rate field
// once the sound has begun and expects later values to keep the first rate.
const QString kA = QStringLiteral("http://127.0.0.1:9/a.mp3");
const QString kB = QStringLiteral("http://127.0.0.1:9/b.mp3");
const QString kTuzla = QStringLiteral("Radio Tuzla");
const QString kZenica = QStringLiteral("Radio Zenica");

// Whole values are compared, so a row that leaves the title out expects an empty one; it does not
// mean the title is ignored.
TPlayerStatus Value(TPlayState state, int bitRate, const QString& name, const QString& title = {})
{
    return {state, bitRate, name, title};
}

// A station player on fake engines; `heard` is the engine that sounds.
struct TRig {
    // Must stay above player: members are built in the order they are declared, and FakeEngines is
    // handed this list while player is being built.
    QList<TFakeEngine*> engines;
    TStationPlayer player{FakeEngines(engines)};
    TFakeEngine& Heard()
    {
        for (TFakeEngine* engine : engines)
            if (engine->sounding)
                return *engine;
        // ADD_FAILURE records the failure but does not leave the function, so some engine must
        // still be returned. front() needs at least one engine in the list, so a station must have
        // been asked for first.
        ADD_FAILURE() << "nothing sounds";
        return *engines.front();
    }
    TFakeEngine& On(const QString& address) { return ExpectEngineOpenedWith(engines, address); }
};

TEST(StatusValue, EachChangeCarriesStateRateNameAndTitle)
{
    using Steps = std::function<void(TRig&)>;
    // Leaves the player in Playing at 128000 under kTuzla. The changes this causes come before the
    // spy exists, so rows that use it list only what follows.
    const auto playA = [](TRig& r) {
        r.player.Play({kTuzla, kA});
        r.On(kA).Play(128000);
    };
    const struct {
        const char* what;
        Steps before; // not watched
        Steps steps;
        std::vector<TPlayerStatus> told;
    } cases[] = {
        {"a station asked for is named at once",
         {},
         [](TRig& r) {
             r.player.Play({kTuzla, kA});
         },
         {Value(TPlayState::Transitioning, 0, kTuzla)}},
        {"the first sound carries the rate the engine gave with it",
         {},
         [](TRig& r) {
             r.player.Play({kTuzla, kA});
             r.On(kA).Play(128000);
         },
         {Value(TPlayState::Transitioning, 0, kTuzla), Value(TPlayState::Playing, 128000, kTuzla)}},
        // The engine reports a rate change only when it is more than a waver.
        {"a rate unknown at the first sound comes when measured, then follows the engine's",
         {},
         [](TRig& r) {
             r.player.Play({kTuzla, kA});
             r.On(kA).Play(0);
             r.On(kA).MeasureBitRate(127000);
             // The same rate again must tell nothing: these five calls are expected to give four
             // values, with rates 0, 0, 127000 and 96000.
             r.On(kA).MeasureBitRate(127000);
             r.On(kA).MeasureBitRate(96000);
         },
         {Value(TPlayState::Transitioning, 0, kTuzla), Value(TPlayState::Playing, 0, kTuzla),
          Value(TPlayState::Playing, 127000, kTuzla), Value(TPlayState::Playing, 96000, kTuzla)}},
        {"a new title is told once, with the rest as it was",
         playA,
         [](TRig& r) {
             r.Heard().SetTitle(QStringLiteral("Pjesma"));
             r.Heard().SetTitle(QStringLiteral("Pjesma"));
         },
         {Value(TPlayState::Playing, 128000, kTuzla, QStringLiteral("Pjesma"))}},
        {"Stop keeps the station's name and title, drops the rate",
         playA,
         [](TRig& r) { r.player.stop(); },
         {Value(TPlayState::Stopped, 0, kTuzla)}},
        {"a station that cannot be opened is named in its failure",
         {},
         [](TRig& r) {
             r.player.Play({kTuzla, kA});
             r.On(kA).Fail(TEngineFailure::CannotOpen);
         },
         {Value(TPlayState::Transitioning, 0, kTuzla), Value(TPlayState::Ready, 0, kTuzla)}},
        {"another station while one plays: the new name, no rate until its sound",
         playA,
         [](TRig& r) {
             r.player.Play({kZenica, kB});
             r.On(kB).Play(64000);
         },
         {Value(TPlayState::Transitioning, 0, kZenica), Value(TPlayState::Playing, 64000, kZenica)}},
        {"a live stream that drops is tried again under the same name",
         playA,
         [](TRig& r) { r.Heard().End(TEngineEnd::Dropped); },
         {Value(TPlayState::Transitioning, 0, kTuzla)}},
        {"an item of known length that ends",
         playA,
         [](TRig& r) { r.Heard().End(TEngineEnd::FinishedItem); },
         {Value(TPlayState::MediaEnded, 0, kTuzla)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRig rig;
        // A row that gives {} here holds an empty std::function, and calling one throws.
        if (c.before)
            c.before(rig);
        QSignalSpy spy(&rig.player, &TPlayer::StatusChange);
        c.steps(rig);
        std::vector<TPlayerStatus> told;
        for (const QList<QVariant>& arguments : spy)
            told.push_back(arguments.at(0).value<TPlayerStatus>());
        EXPECT_EQ(told, c.told);
        // EXPECT_EQ lets the row go on after a mismatch, and back() on an empty vector is
        // undefined.
        if (!told.empty()) {
            EXPECT_EQ(rig.player.Status(), told.back()) << "the value held is the value told last";
        }
    }
}

// The engine's own rate is not asked for again: what the status names is
// what came with the first sound, whatever the engine answers later.
TEST(StatusValue, ThePlayingRateIsTheOneThatCameWithTheSound)
{
    TRig rig;
    QSignalSpy spy(&rig.player, &TPlayer::StatusChange);
    rig.player.Play({kTuzla, kA});
    TFakeEngine& engine = rig.On(kA);
    engine.Play(128000);
    engine.rate = 1; // what BitRate() would answer now
    engine.SetTitle(QStringLiteral("x"));
    // Index 0 is the station asked for, 1 the first sound, 2 the title. An ASSERT, because at()
    // below needs all three to be there.
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.at(1).at(0).value<TPlayerStatus>().bitRate, 128000);
    EXPECT_EQ(spy.at(2).at(0).value<TPlayerStatus>().bitRate, 128000);
}

} // namespace
