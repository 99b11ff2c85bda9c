// A station opened ahead of the listener's asking, and a switch that keeps
// the station before sounding until the new one has sound: what the station
// player tells its two engines and the window, on fake engines that log the
// order of what they are told.
#include "window/HeadStart.h"
#include "playback/StationPlayer.h"
#include "support/Fakes.h"
#include "support/QtPrinting.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using S = std::vector<int>;
constexpr int Stopped = PlayState::Stopped, Playing = PlayState::Playing, Trying = PlayState::Transitioning,
              Failed = PlayState::Ready;

const QString kA = QStringLiteral("http://127.0.0.1:9/a.mp3");
const QString kB = QStringLiteral("http://127.0.0.1:9/b.mp3");

// A fake engine that writes what sounds to a log shared by all engines:
// "A+" when A's sound goes out, "A-" when it stops.
class TLoggedEngine : public TFakeEngine {
public:
    explicit TLoggedEngine(QStringList& log) : log_(log) {}
    void Open(const QString& address, bool output) override
    {
        Silence();
        TFakeEngine::Open(address, output);
        if (output)
            Sound();
    }
    void StartOutput() override
    {
        TFakeEngine::StartOutput();
        Sound();
    }
    void Stop() override
    {
        TFakeEngine::Stop();
        Silence();
    }
    void Close() override
    {
        TFakeEngine::Close();
        Silence();
    }
    bool sounding = false;

private:
    QString Name() const { return opened.isEmpty() ? QString() : opened.back().section('/', -1).section('.', 0, 0).toUpper(); }
    void Sound()
    {
        if (!sounding)
            log_ << Name() + QLatin1Char('+');
        sounding = true;
    }
    void Silence()
    {
        if (sounding)
            log_ << Name() + QLatin1Char('-');
        sounding = false;
    }
    QStringList& log_;
};

struct TStation {
    QList<TLoggedEngine*> engines;
    QStringList log;
    std::unique_ptr<TStationPlayer> player;
    S states;

    TStation()
    {
        player = std::make_unique<TStationPlayer>([this]() -> std::unique_ptr<TEngine> {
            auto engine = std::make_unique<TLoggedEngine>(log);
            engines << engine.get();
            return engine;
        });
        QObject::connect(player.get(), &TPlayer::StatusChange, [this] { states.push_back(player->playState()); });
    }
    // The engine whose last open was `address`, with its sound held back or not.
    TLoggedEngine* OpenedWith(const QString& address)
    {
        for (TLoggedEngine* engine : engines)
            if (!engine->opened.isEmpty() && engine->opened.back() == address)
                return engine;
        return nullptr;
    }
    // A playing, as after a plain double click.
    void PlayA()
    {
        player->setURL(kA);
        OpenedWith(kA)->Play(128000);
        states.clear();
        log.clear();
    }
    int Opens() const
    {
        int count = 0;
        for (const TLoggedEngine* engine : engines)
            count += engine->opened.size();
        return count;
    }
};

TDirectoryRow Row(const QString& address, TRowKind kind = TRowKind::Station)
{
    TDirectoryRow row;
    row.address = address;
    row.kind = kind;
    return row;
}

} // namespace

TEST(HeadStart, AnOpenAheadIsAskedForWithExactlyTryingThenPlaying)
{
    // Asked for after its sound is waiting, and before.
    for (const bool readyFirst : {true, false}) {
        SCOPED_TRACE(readyFirst ? "ready before the second press" : "ready after it");
        TStation station;
        station.player->HeadStart(kA);
        TLoggedEngine* ahead = station.OpenedWith(kA);
        ASSERT_NE(ahead, nullptr);
        EXPECT_EQ(ahead->outputNow, QList<bool>{false});
        if (readyFirst)
            ahead->Play(128000);
        EXPECT_EQ(station.states, S{}) << "opened ahead, the window hears nothing";
        EXPECT_EQ(station.log, QStringList{});

        station.player->setURL(kA);
        if (!readyFirst)
            ahead->Play(128000);
        EXPECT_EQ(station.states, (S{Trying, Playing}));
        EXPECT_EQ(station.player->bitRate(), 128000);
        EXPECT_EQ(station.log, QStringList{QStringLiteral("A+")});
        EXPECT_EQ(station.Opens(), 1) << "the station is not opened a second time";
    }
}

TEST(HeadStart, WhatIsOpenedAheadAndNeverAskedForIsClosedUnheard)
{
    struct Case {
        const char* what;
        std::function<void(THeadStart&)> after;
        bool byItsTimer; // closed when its time runs out, not at once
    };
    const Case cases[] = {
        {"the selection moves to a heading", [](THeadStart& h) { const auto r = Row({}, TRowKind::Heading); h.Selected(&r); }, false},
        {"the selection goes away", [](THeadStart& h) { h.Selected(nullptr); }, false},
        {"nobody asks for it in time", [](THeadStart&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStation station;
        THeadStart headStart(*station.player, {50, 150});
        const TDirectoryRow a = Row(kA);
        headStart.Selected(&a);
        headStart.Pressed(a);
        TLoggedEngine* ahead = station.OpenedWith(kA);
        ASSERT_NE(ahead, nullptr);
        c.after(headStart);
        if (c.byItsTimer) {
            EXPECT_EQ(ahead->stops, 0) << "kept open while it may still be asked for";
            EXPECT_TRUE(SpinUntil([&] { return ahead->stops > 0; }, 5000));
        }
        EXPECT_EQ(ahead->stops, 1) << "the early connection is closed";
        ahead->Play(128000); // late news from the closed connection
        EXPECT_EQ(station.states, S{});
        EXPECT_EQ(station.log, QStringList{}) << "nothing is heard";
    }
}

TEST(HeadStart, AKeyboardWalkThroughFiftyRowsOpensOnlyWhereItRests)
{
    TStation station;
    THeadStart headStart(*station.player, {100, 10000});
    const TDirectoryRow heading = Row({}, TRowKind::Heading);
    const TDirectoryRow link = Row(QStringLiteral("http://127.0.0.1:9/page.html"), TRowKind::Link);
    headStart.Selected(&heading);
    headStart.Selected(&link);
    for (int i = 1; i <= 50; ++i) {
        const TDirectoryRow row = Row(QStringLiteral("http://127.0.0.1:9/s%1.mp3").arg(i));
        headStart.Selected(&row);
        Spin(20); // a held key repeats about 30 times a second
    }
    EXPECT_TRUE(SpinUntil([&] { return station.Opens() > 0; }, 5000)) << "opened where it rests";
    EXPECT_EQ(station.Opens(), 1);
    EXPECT_NE(station.OpenedWith(QStringLiteral("http://127.0.0.1:9/s50.mp3")), nullptr) << "where it rested";
    EXPECT_EQ(station.states, S{});
}

TEST(HeadStart, ASwitchKeepsTheStationBeforeUntilTheNewOneSounds)
{
    TStation station;
    station.PlayA();
    station.player->setURL(kB);
    EXPECT_EQ(station.states, S{Trying}) << "trying to open, as soon as it is asked for";
    EXPECT_EQ(station.log, QStringList{}) << "A goes on meanwhile";
    TLoggedEngine* next = station.OpenedWith(kB);
    ASSERT_NE(next, nullptr);
    next->Play(96000);
    EXPECT_EQ(station.states, (S{Trying, Playing}));
    EXPECT_EQ(station.player->bitRate(), 96000);
    // A stops before B starts: never both at once, and nothing between.
    EXPECT_EQ(station.log, (QStringList{QStringLiteral("A-"), QStringLiteral("B+")}));

    // And back again, on the engine A played on.
    station.log.clear();
    station.states.clear();
    station.player->setURL(kA);
    station.OpenedWith(kA)->Play(128000);
    EXPECT_EQ(station.log, (QStringList{QStringLiteral("B-"), QStringLiteral("A+")}));
    EXPECT_EQ(station.engines.size(), 2) << "two engines at most";
}

TEST(HeadStart, ASwitchToAStationThatFailsStopsTheOneBeforeAndSaysSo)
{
    for (const TEngineFailure why : {TEngineFailure::CannotOpen, TEngineFailure::TimedOut}) {
        TStation station;
        station.PlayA();
        station.player->setURL(kB);
        station.OpenedWith(kB)->Fail(why);
        EXPECT_EQ(station.states, (S{Trying, Failed}));
        EXPECT_EQ(station.log, QStringList{QStringLiteral("A-")});
    }
}

TEST(HeadStart, TheStationBeforeIsNotBroughtBackWhileTheNewOneOpens)
{
    TStation station;
    station.PlayA();
    TLoggedEngine* before = station.OpenedWith(kA);
    station.player->setURL(kB);
    before->End(TEngineEnd::Dropped);
    Spin(100);
    EXPECT_EQ(before->opened.size(), 1) << "A is not opened again";
    station.OpenedWith(kB)->Play(96000);
    EXPECT_EQ(station.states, (S{Trying, Playing}));
}

TEST(HeadStart, StopOrCloseDuringASwitchSilencesBoth)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "stop");
        TStation station;
        station.PlayA();
        station.player->setURL(kB);
        TLoggedEngine* next = station.OpenedWith(kB);
        if (close)
            station.player->close();
        else
            station.player->stop();
        next->Play(96000); // sound that comes after all
        EXPECT_EQ(station.states, (S{Trying, Stopped}));
        EXPECT_EQ(station.log, QStringList{QStringLiteral("A-")});
        for (const TLoggedEngine* engine : station.engines)
            EXPECT_FALSE(engine->sounding);
        if (close) {
            for (const TLoggedEngine* engine : station.engines)
                EXPECT_EQ(engine->closes, 1);
        }
        station.player.reset(); // ends cleanly with both engines
    }
}
