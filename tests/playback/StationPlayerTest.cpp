// What the station player decides, on a fake engine: which address the
// engine is given, what the window is told, when a station is tried again.
// The playlist resolver is the real one, against the test HTTP server.
#include "playback/StationPlayer.h"
#include "support/Fakes.h"
#include "support/QtPrinting.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"
#include "support/TestStreams.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Tries 20 ms, 40 ms, then 80 ms apart, given up 400 ms after the first
// drop; every wait the top of its draw.
const TReconnectTimes kFast{20, 80, 400};

using S = std::vector<int>;
constexpr int Stopped = PlayState::Stopped, Playing = PlayState::Playing, Ended = PlayState::MediaEnded,
              Trying = PlayState::Transitioning, Failed = PlayState::Ready;

// A station player on a fake engine, and every state it reported.
struct TStation {
    QList<TFakeEngine*> engines;
    std::unique_ptr<TStationPlayer> player;
    S states;
    QStringList titles;

    TStation()
        : player(std::make_unique<TStationPlayer>(FakeEngines(engines), TReconnectPolicy(kFast, [] { return 1.0; })))
    {
        QObject::connect(player.get(), &TPlayer::StatusChange, [this] { states.push_back(player->playState()); });
        QObject::connect(player.get(), &TPlayer::NowPlayingChange, [this](const QString& t) { titles << t; });
    }
    TFakeEngine& Engine() { return *engines.front(); }
    // Waits until the engine has been given `count` addresses.
    bool WaitForOpens(int count, int timeoutMs = 3000)
    {
        return SpinUntil([&] { return Engine().opened.size() >= count; }, timeoutMs);
    }
};

class StationPlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new QTemporaryDir;
        http_ = new THttpTestServer(root_->path());
        // Entries are streams of the same server: the resolver looks at what each serves.
        const QByteArray asxStream = Url("_stream/audio/mpeg?asx").toUtf8();
        const QByteArray xspfStream = Url("_stream/audio/mpeg?xspf").toUtf8();
        const auto write = [](const char* name, const QByteArray& text) {
            WriteBytes(root_->filePath(QString::fromUtf8(name)), text);
        };
        const QByteArray asx = "<asx version=\"3.0\"><entry><ref href=\"" + asxStream + "\"/></entry></asx>\n";
        write("a.asx", asx);
        write("asx-without-extension", asx);
        write("a.xspf", "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                        "<track><location>" + xspfStream + "</location></track></trackList></playlist>\n");
        write("page", "<html><body>Not a stream</body></html>\n");
        write("local.asx", "<asx version=\"3.0\"><entry><ref href=\"file:///dev/zero\"/></entry></asx>\n");
    }
    static void TearDownTestSuite()
    {
        delete http_;
        delete root_;
    }
    static QString Url(const char* path) { return http_->Url(QString::fromUtf8(path)); }

    static QTemporaryDir* root_;
    static THttpTestServer* http_;
};
QTemporaryDir* StationPlayer::root_ = nullptr;
THttpTestServer* StationPlayer::http_ = nullptr;

} // namespace

TEST_F(StationPlayer, HandsEachKindOfAddressToTheEngineOrTheResolver)
{
    ASSERT_TRUE(http_->Started());
    struct Case {
        const char* what;
        QString address;
        // What the engine says to the first address it is given.
        std::function<void(TFakeEngine&)> engineAnswer;
        QStringList opened; // what the engine was given, in order
        S states;
    };
    const auto plays = [](TFakeEngine& e) { e.Play(128000); };
    const auto unrecognized = [](TFakeEngine& e) { e.Fail(TEngineFailure::Unrecognized); };
    const auto cannotOpen = [](TFakeEngine& e) { e.Fail(TEngineFailure::CannotOpen); };
    const QString stream = QStringLiteral("http://127.0.0.1:1/live");
    const Case cases[] = {
        {"a stream plays", stream, plays, {stream}, {Trying, Playing}},
        {"PLS and M3U go to the engine, which reads them", Url("list.pls"), plays, {Url("list.pls")}, {Trying, Playing}},
        {"a stream that cannot be opened fails", stream, cannotOpen, {stream}, {Trying, Failed}},
        {"no audio output fails", stream, [](TFakeEngine& e) { e.Fail(TEngineFailure::NoAudioOutput); }, {stream},
         {Trying, Failed}},
        {"a start that never reaches sound fails", stream, [](TFakeEngine& e) { e.Fail(TEngineFailure::TimedOut); },
         {stream}, {Trying, Failed}},
        {"an address the engine refuses fails", QStringLiteral("file:///etc/passwd"), cannotOpen,
         {QStringLiteral("file:///etc/passwd")}, {Trying, Failed}},
        {"ASX goes to the resolver at once", Url("a.asx"), plays, {Url("_stream/audio/mpeg?asx")},
         {Trying, Playing}},
        {"XSPF goes to the resolver at once", Url("a.xspf"), plays, {Url("_stream/audio/mpeg?xspf")},
         {Trying, Playing}},
        {"what the engine does not recognise goes to the resolver", Url("asx-without-extension"), unrecognized,
         {Url("asx-without-extension"), Url("_stream/audio/mpeg?asx")}, {Trying}},
        {"a page the engine does not recognise fails", Url("page"), unrecognized, {Url("page")}, {Trying, Failed}},
        {"a playlist whose entries may not be played fails", Url("local.asx"), plays, {}, {Trying, Failed}},
        {"a playlist that is not there fails", Url("gone.asx"), plays, {}, {Trying, Failed}},
        {"a named playlist outside the stream schemes goes to the engine", QStringLiteral("file:///tmp/x.asx"),
         cannotOpen, {QStringLiteral("file:///tmp/x.asx")}, {Trying, Failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStation s;
        s.player->setURL(c.address);
        EXPECT_EQ(s.player->URL(), c.address);
        // Answer the first open; then wait for the resolver, if it was asked.
        if (SpinUntil([&] { return !s.Engine().opened.isEmpty() || s.player->playState() == Failed; }, 3000)
            && !s.Engine().opened.isEmpty())
            c.engineAnswer(s.Engine());
        SpinUntil([&] { return s.Engine().opened == c.opened && s.states == c.states; }, 3000);
        Spin(20); // and nothing more
        EXPECT_EQ(s.Engine().opened, c.opened);
        EXPECT_EQ(s.states, c.states);
        EXPECT_EQ(s.engines.size(), 1);
    }
}

TEST_F(StationPlayer, EntryOfAResolvedPlaylistThatTheEngineDoesNotRecogniseFails)
{
    ASSERT_TRUE(http_->Started());
    TStation s;
    s.player->setURL(Url("a.asx"));
    ASSERT_TRUE(s.WaitForOpens(1));
    s.Engine().Fail(TEngineFailure::Unrecognized);
    Spin(100);
    EXPECT_EQ(s.Engine().opened, QStringList{Url("_stream/audio/mpeg?asx")});
    EXPECT_EQ(s.states, (S{Trying, Failed}));
}

TEST(StationPlayerRetries, WhatHappensAfterAStreamPlayed)
{
    const QString live = QStringLiteral("http://127.0.0.1:1/live");
    const QString other = QStringLiteral("http://127.0.0.1:1/other");
    struct Case {
        const char* what;
        std::function<void(TStation&)> after; // what happens once the stream played and dropped
        QStringList opened;
        S states;
    };
    const Case cases[] = {
        {"a drop is tried again and sound returns",
         [](TStation& s) {
             ASSERT_TRUE(s.WaitForOpens(2));
             s.Engine().Fail(TEngineFailure::CannotOpen);
             ASSERT_TRUE(s.WaitForOpens(3));
             s.Engine().Play(64000);
             Spin(150);
         },
         {live, live, live}, {Trying, Playing, Trying, Playing}},
        {"Stop during the tries ends them",
         [](TStation& s) { s.player->stop(); Spin(150); }, {live}, {Trying, Playing, Trying, Stopped}},
        {"another station during the tries ends them, and the window is told of it",
         [&other](TStation& s) { s.player->setURL(other); Spin(150); }, {live, other},
         {Trying, Playing, Trying, Trying}},
        {"closing during the tries ends them",
         [](TStation& s) { s.player->close(); Spin(150); }, {live}, {Trying, Playing, Trying, Stopped}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStation s;
        s.player->setURL(live);
        s.Engine().Play(128000);
        s.Engine().End(TEngineEnd::Dropped);
        EXPECT_EQ(s.player->playState(), Trying);
        c.after(s);
        EXPECT_EQ(s.Engine().opened, c.opened);
        EXPECT_EQ(s.states, c.states);
    }
}

TEST(StationPlayerRetries, FiniteItemThatEndsIsOverNotReopened)
{
    TStation s;
    s.player->setURL(QStringLiteral("http://127.0.0.1:1/two-seconds.wav"));
    s.Engine().Play(1411000);
    s.Engine().End(TEngineEnd::FinishedItem);
    Spin(150);
    EXPECT_EQ(s.Engine().opened.size(), 1);
    EXPECT_EQ(s.states, (S{Trying, Playing, Ended}));
}

TEST(StationPlayerRetries, StationThatNeverPlayedIsNotTriedAgain)
{
    TStation s;
    s.player->setURL(QStringLiteral("http://127.0.0.1:1/live"));
    s.Engine().Fail(TEngineFailure::CannotOpen);
    Spin(150);
    EXPECT_EQ(s.Engine().opened.size(), 1);
    EXPECT_EQ(s.states, (S{Trying, Failed}));
}

TEST(StationPlayerRetries, GivesUpAfterTheLimitWhetherTriesFailOrPlayAMoment)
{
    struct Case {
        const char* what;
        std::function<void(TFakeEngine&)> eachTry;
        int fewestOpens, mostOpens;
    };
    const Case cases[] = {
        // 20, 40, 80, 80... ms apart until 400 ms have passed.
        {"every try fails", [](TFakeEngine& e) { e.Fail(TEngineFailure::CannotOpen); }, 5, 9},
        {"each try plays 10 ms, then drops",
         [](TFakeEngine& e) {
             e.Play(128000);
             Spin(10);
             e.End(TEngineEnd::Dropped);
         },
         5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStation s;
        s.player->setURL(QStringLiteral("http://127.0.0.1:1/live"));
        s.Engine().Play(128000);
        QElapsedTimer clock;
        clock.start();
        s.Engine().End(TEngineEnd::Dropped);
        for (int opens = 2; s.player->playState() == Trying && clock.elapsed() < 3000 && s.WaitForOpens(opens, 1000);
             ++opens)
            c.eachTry(s.Engine());
        const qint64 gaveUpAfter = clock.elapsed();
        const qsizetype opens = s.Engine().opened.size();
        Spin(150);
        EXPECT_EQ(s.player->playState(), Failed);
        EXPECT_EQ(s.states.back(), Failed);
        EXPECT_GE(gaveUpAfter, kFast.giveUpAfterMs);
        EXPECT_GE(opens, c.fewestOpens);
        EXPECT_LE(opens, c.mostOpens);
        EXPECT_EQ(s.Engine().opened.size(), opens); // and none after
    }
}

TEST(StationPlayerSettings, SettingsAndTitlesPassBetweenWindowAndEngine)
{
    TStation s;
    EXPECT_EQ(s.player->URL(), QStringLiteral("mms://"));
    EXPECT_EQ(s.player->volume(), 50);
    EXPECT_EQ(s.player->playState(), 0);
    s.player->setBufferingTime(1000);
    s.player->setVolume(130);
    EXPECT_EQ(s.Engine().buffering, 1000);
    EXPECT_EQ(s.player->bufferingTime(), 1000);
    EXPECT_EQ(s.Engine().volume, 100);
    EXPECT_EQ(s.player->volume(), 100);

    s.player->setURL(QStringLiteral("http://127.0.0.1:1/live"));
    s.Engine().Play(96000);
    EXPECT_EQ(s.player->bitRate(), 96000);
    s.Engine().SetTitle(QStringLiteral("Đorđe - Čaša vode"));
    EXPECT_EQ(s.player->nowPlaying(), QStringLiteral("Đorđe - Čaša vode"));
    EXPECT_EQ(s.titles, QStringList{QStringLiteral("Đorđe - Čaša vode")});
    EXPECT_EQ(s.Engine().outputNow, QList<bool>{true});
    s.player->close();
    EXPECT_EQ(s.Engine().closes, 1);
}
