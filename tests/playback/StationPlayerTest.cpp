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

using S = std::vector<TPlayState>;
// The names as the cases read them: Trying covers a first open as well as the tries after a drop,
// and Failed is the Ready state, which is what the player is expected to report once it has given
// up on a station.
constexpr TPlayState Stopped = TPlayState::Stopped, Playing = TPlayState::Playing, Ended = TPlayState::MediaEnded,
                     Trying = TPlayState::Transitioning, Failed = TPlayState::Ready;

// A station player on fake engines, every state it reported and what was
// heard ("A+": station .../a.mp3 heard from now, "A-": no more).
struct TPlayerOnFakes {
    // Filled by the factory the player is built with. It and heard stand before player because
    // members are built in declaration order and destroyed in reverse, so both lists exist before
    // the player and outlive it.
    QList<TFakeEngine*> engines;
    QStringList heard;
    std::unique_ptr<TStationPlayer> player;
    S states;           // each status change that is not a new title
    QStringList titles; // each new title
    QString title;

    // Both random draws are pinned to 1.0, so waits don't vary between runs. Without an argument
    // the stall watch runs on its own default times, and the dead path test passes much shorter
    // ones.
    explicit TPlayerOnFakes(TStallTimes stall = {})
        : player(std::make_unique<TStationPlayer>(FakeEngines(engines, &heard),
                                                  TReconnectPolicy(kFast, [] { return 1.0; }), TResolverTimes{},
                                                  nullptr, TStallWatch(stall, [] { return 1.0; })))
    {
        // Connected once the player is built, so whatever it signals while being constructed isn't
        // recorded. The lambda holds this, so the object has to stay where it was made.
        QObject::connect(player.get(), &TPlayer::StatusChange, [this](const TPlayerStatus& status) {
            // A status with a new title goes into titles and its state is not recorded. Any other
            // status adds its state even when it equals the last one, which is how a switch during
            // the tries shows up as Trying, Trying.
            if (status.title != title)
                titles << status.title;
            else
                states.push_back(status.state);
            title = status.title;
        });
    }
    // The first engine made, enough for tests that stay on one engine. One must exist already,
    // since front() has no answer for an empty list.
    TFakeEngine& Engine() { return *engines.front(); }
    // Waits until the engine has been given `count` addresses.
    bool WaitForOpens(int count, int timeoutMs = 3000)
    {
        // The count runs from the engine's first open, not from this call: after one play and a
        // drop, WaitForOpens(2) waits for the first new try.
        return SpinUntil([&] { return Engine().opened.size() >= count; }, timeoutMs);
    }
    // The engine whose latest open is `address`.
    TFakeEngine& On(const QString& address) { return ExpectEngineOpenedWith(engines, address); }
    int Opens() const { return OpensOf(engines); }
};

// Fixture for the tests that need the resolver. One server and one directory of playlists are made
// for the whole suite and shared by its tests, which only read them. Tests that never reach the
// resolver use plain TEST under other suite names, as gtest doesn't allow both kinds in one suite.
class StationPlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory comes first because the server is given its path, and the server must be
        // up before the playlists are written, since their entries contain its address.
        root_ = new QTemporaryDir;
        http_ = new THttpTestServer(root_->path());
        // Entries are streams of the same server: the resolver looks at what each serves.
        const QByteArray asxStream = Url("_stream/audio/mpeg?asx").toUtf8();
        // Each playlist points at the same stream with a query of its own, so the address the
        // engine is given shows which playlist it came from.
        const QByteArray xspfStream = Url("_stream/audio/mpeg?xspf").toUtf8();
        const auto write = [](const char* name, const QByteArray& text) {
            WriteBytes(root_->filePath(QString::fromUtf8(name)), text);
        };
        const QByteArray asx = "<asx version=\"3.0\"><entry><ref href=\"" + asxStream + "\"/></entry></asx>\n";
        const QByteArray stream = Url("_stream/audio/mpeg").toUtf8();
        // An http entry that fails when the resolver looks at it, so the engine never sees it.
        // That is why all-dead.asx has three entries while its case expects two opens.
        const QByteArray refused = QByteArray("http://127.0.0.1:") + QByteArray::number(kRefusingPort) + "/gone.mp3";
        // Puts each address in an entry of its own. The dead-ref-first.asx file is written by hand
        // instead because it needs two refs inside one entry.
        const auto asxOf = [](const QList<QByteArray>& refs) {
            QByteArray text = "<asx version=\"3.0\">";
            for (const QByteArray& ref : refs)
                text += "<entry><ref href=\"" + ref + "\"/></entry>";
            return text + "</asx>\n";
        };
        write("a.asx", asx);
        // The same text as a.asx under a name that doesn't give it away. The name decides the
        // route: a.asx is resolved before the engine gets anything, while this one is offered to
        // the engine first and resolved once that answers Unrecognized.
        write("asx-without-extension", asx);
        write("list.pls", "[playlist]\nNumberOfEntries=1\nFile1=" + Url("_stream/audio/mpeg?pls").toUtf8() + "\n");
        // The entry is a relative address, while the case expects the full one at the engine, so
        // this also covers resolving an entry against the address of its playlist.
        write("list.m3u", "#EXTM3U\n#EXTINF:-1,Radio\n_stream/audio/mpeg?m3u\n");
        write("list.ram", "# Radio\n" + Url("_stream/audio/mpeg?ram").toUtf8() + "\n");
        write("a.xspf",
              "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
              "<track><location>"
                  + xspfStream + "</location></track></trackList></playlist>\n");
        write("page", "<html><body>Not a stream</body></html>\n");
        // A file entry inside a playlist must not reach the engine, and its case expects no open
        // at all. The same kind of address given to Play directly is handed to the engine, which
        // is then the one to refuse it.
        write("local.asx", "<asx version=\"3.0\"><entry><ref href=\"file:///dev/zero\"/></entry></asx>\n");
        // Entries whose address says "dead" the fake engine cannot open; "odd" it does not recognise.
        write("dead-ref-first.asx",
              "<asx version=\"3.0\"><entry><ref href=\"mms://127.0.0.1:1/dead\"/>"
              "<ref href=\""
                  + stream + "\"/></entry></asx>\n");
        write("dead-entry-first.asx", asxOf({"mms://127.0.0.1:1/dead", stream}));
        write("dead-track-first.xspf",
              "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
              "<track><location>rtsp://127.0.0.1:1/dead</location></track>"
              "<track><location>"
                  + stream + "</location></track></trackList></playlist>\n");
        // The word is only in the query, so the server still serves a stream here and the resolver
        // lets the entry through. The failure comes from the engine's answer, unlike the refused
        // port in all-dead.asx.
        write("dead-http-first.asx", asxOf({stream + "?dead", stream}));
        write("odd-first.asx", asxOf({stream + "?odd", stream}));
        write("all-dead.asx", asxOf({"mms://127.0.0.1:1/dead", "rtsp://127.0.0.1:1/dead", refused}));
        QList<QByteArray> many;
        for (int n = 1; n <= 20; ++n)
            many << "mms://127.0.0.1:1/dead" + QByteArray::number(n);
        // The working stream is the 21st entry, behind twenty dead ones, so the player would reach
        // sound if nothing limited the number of addresses it tries.
        write("twenty-dead.asx", asxOf(many << stream));
        write("odd-station", asxOf({"mms://127.0.0.1:1/dead", stream}));
    }
    static void TearDownTestSuite()
    {
        // Reverse order of setup: the server goes before the directory it serves from.
        delete http_;
        delete root_;
    }
    // Needs the running server, so it can be used from SetUpTestSuite on but not in the
    // initialiser of a static.
    static QString Url(const char* path) { return http_->Url(QString::fromUtf8(path)); }

    static QTemporaryDir* root_;
    static THttpTestServer* http_;
};
QTemporaryDir* StationPlayer::root_ = nullptr;
THttpTestServer* StationPlayer::http_ = nullptr;

} // namespace

// Each case gets a new player and answers the first open the engine receives. The list of opens
// then tells the route: a playlist's own address missing from it means the resolver was asked
// first, and an empty list means nothing playable came out of it.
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
        {"PLS goes to the resolver at once",
         Url("list.pls"),
         plays,
         {Url("_stream/audio/mpeg?pls")},
         {Trying, Playing}},
        {"M3U goes to the resolver at once",
         Url("list.m3u"),
         plays,
         {Url("_stream/audio/mpeg?m3u")},
         {Trying, Playing}},
        {"a RealAudio metafile goes to the resolver at once",
         Url("list.ram"),
         plays,
         {Url("_stream/audio/mpeg?ram")},
         {Trying, Playing}},
        {"a stream that cannot be opened fails", stream, cannotOpen, {stream}, {Trying, Failed}},
        {"no audio output fails",
         stream,
         [](TFakeEngine& e) { e.Fail(TEngineFailure::NoAudioOutput); },
         {stream},
         {Trying, Failed}},
        {"a start that never reaches sound fails",
         stream,
         [](TFakeEngine& e) { e.Fail(TEngineFailure::TimedOut); },
         {stream},
         {Trying, Failed}},
        {"an address the engine refuses fails",
         QStringLiteral("file:///etc/passwd"),
         cannotOpen,
         {QStringLiteral("file:///etc/passwd")},
         {Trying, Failed}},
        {"ASX goes to the resolver at once", Url("a.asx"), plays, {Url("_stream/audio/mpeg?asx")}, {Trying, Playing}},
        {"XSPF goes to the resolver at once",
         Url("a.xspf"),
         plays,
         {Url("_stream/audio/mpeg?xspf")},
         {Trying, Playing}},
        {"what the engine does not recognise goes to the resolver",
         Url("asx-without-extension"),
         unrecognized,
         {Url("asx-without-extension"), Url("_stream/audio/mpeg?asx")},
         {Trying}},
        {"a page the engine does not recognise fails", Url("page"), unrecognized, {Url("page")}, {Trying, Failed}},
        {"a playlist whose entries may not be played fails", Url("local.asx"), plays, {}, {Trying, Failed}},
        {"a playlist that is not there fails", Url("gone.asx"), plays, {}, {Trying, Failed}},
        {"a named playlist outside the stream schemes goes to the engine",
         QStringLiteral("file:///tmp/x.asx"),
         cannotOpen,
         {QStringLiteral("file:///tmp/x.asx")},
         {Trying, Failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlayerOnFakes s;
        s.player->Play({QString(), c.address});
        EXPECT_EQ(s.player->URL(), c.address);
        // Answer the first open; then wait for the resolver, if it was asked.
        if (SpinUntil([&] { return !s.Engine().opened.isEmpty() || s.player->Status().state == Failed; }, 3000)
            && !s.Engine().opened.isEmpty())
            c.engineAnswer(s.Engine());
        // Returns as soon as the expected result is there. A wrong one runs into the timeout and
        // is reported by the checks below. In the case of the playlist without an extension the
        // second open is left unanswered, so its states end at Trying.
        SpinUntil([&] { return s.Engine().opened == c.opened && s.states == c.states; }, 3000);
        Spin(20); // and nothing more
        EXPECT_EQ(s.Engine().opened, c.opened);
        EXPECT_EQ(s.states, c.states);
        // Going through the resolver is no reason for a second engine: the entry is opened on the
        // engine that was offered the station's own address.
        EXPECT_EQ(s.engines.size(), 1);
    }
}

// Unrecognized sends a station's own address to the resolver, but an entry that came out of a
// playlist is not resolved again. This playlist has no further entry, so the answer means failure.
// The 100 ms of spinning give an unwanted second open the time to show.
TEST_F(StationPlayer, EntryOfAResolvedPlaylistThatTheEngineDoesNotRecogniseFails)
{
    ASSERT_TRUE(http_->Started());
    TPlayerOnFakes s;
    s.player->Play({QString(), Url("a.asx")});
    ASSERT_TRUE(s.WaitForOpens(1));
    s.Engine().Fail(TEngineFailure::Unrecognized);
    Spin(100);
    EXPECT_EQ(s.Engine().opened, QStringList{Url("_stream/audio/mpeg?asx")});
    EXPECT_EQ(s.states, (S{Trying, Failed}));
}

TEST_F(StationPlayer, TriesAPlaylistsEntriesInOrderUntilOnePlays)
{
    ASSERT_TRUE(http_->Started());
    const QString stream = Url("_stream/audio/mpeg");
    const QString deadMms = QStringLiteral("mms://127.0.0.1:1/dead");
    const QString deadRtsp = QStringLiteral("rtsp://127.0.0.1:1/dead");
    // Must match the addresses written into twenty-dead.asx, dead1 to dead20. The case expects the
    // first 15 of them and then a single Failed.
    QStringList twentyDead;
    for (int n = 1; n <= 20; ++n)
        twentyDead << deadMms + QString::number(n);
    struct Case {
        const char* what;
        QString address;
        QStringList opened; // what the engine was given, in order
        S states;
    };
    const Case cases[] = {
        {"ASX: a dead mms ref, then an http ref", Url("dead-ref-first.asx"), {deadMms, stream}, {Trying, Playing}},
        {"ASX: a dead mms entry, then an http entry",
         Url("dead-entry-first.asx"),
         {deadMms, stream},
         {Trying, Playing}},
        {"XSPF: a dead rtsp track, then an http track",
         Url("dead-track-first.xspf"),
         {deadRtsp, stream},
         {Trying, Playing}},
        {"an http entry the engine cannot open leads to the next",
         Url("dead-http-first.asx"),
         {stream + "?dead", stream},
         {Trying, Playing}},
        {"an entry the engine does not recognise leads to the next",
         Url("odd-first.asx"),
         {stream + "?odd", stream},
         {Trying, Playing}},
        {"the station's own address not recognised: the entries of the playlist behind it",
         Url("odd-station"),
         {Url("odd-station"), deadMms, stream},
         {Trying, Playing}},
        {"every entry dead (a refused http one never reaches the engine): failed, once",
         Url("all-dead.asx"),
         {deadMms, deadRtsp},
         {Trying, Failed}},
        {"twenty dead entries: given up at the limit of addresses for one activation",
         Url("twenty-dead.asx"),
         twentyDead.mid(0, 15),
         {Trying, Failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlayerOnFakes s;
        s.player->Play({QString(), c.address});
        // The engine answers each open as the address says.
        const auto settled = [&] { return s.player->Status().state == Playing || s.player->Status().state == Failed; };
        // Answers one open per round. With a dead entry before a good one, the first open (1 > 0)
        // is failed, answered becomes 1, the second open (2 > 1) is played, and the settled state
        // ends the loop. Waiting for settled as well matters when the last entry fails in the
        // resolver, because no further open comes then.
        for (qsizetype answered = 0;
             SpinUntil([&] { return s.Engine().opened.size() > answered || settled(); }, 3000) && !settled();
             ++answered) {
            const QString address = s.Engine().opened.back();
            if (address.contains(u"dead"))
                s.Engine().Fail(TEngineFailure::CannotOpen);
            else if (address.contains(u"odd"))
                s.Engine().Fail(TEngineFailure::Unrecognized);
            else
                s.Engine().Play(128000);
        }
        Spin(50); // and nothing more
        EXPECT_EQ(s.Engine().opened, c.opened);
        EXPECT_EQ(s.states, c.states);
    }
}

// No server is needed: the addresses are plain streams, so they go to the fake engine and nothing
// connects to them. Every case starts from a station that has played and then dropped.
TEST(StationPlayerRetries, WhatHappensAfterAStreamPlayed)
{
    const QString live = QStringLiteral("http://127.0.0.1:1/live");
    const QString other = QStringLiteral("http://127.0.0.1:1/other");
    struct Case {
        const char* what;
        std::function<void(TPlayerOnFakes&)> after; // what happens once the stream played and dropped
        QStringList opened;
        S states;
    };
    const Case cases[] = {
        {"a drop is tried again and sound returns",
         [](TPlayerOnFakes& s) {
             // The second open is the first new try, 20 ms after the drop, and the third follows
             // 40 ms after the second fails. That failure adds no state: the window sees one
             // Trying from the drop until sound returns. An ASSERT here leaves the lambda alone,
             // so the comparisons after it still run.
             ASSERT_TRUE(s.WaitForOpens(2));
             s.Engine().Fail(TEngineFailure::CannotOpen);
             ASSERT_TRUE(s.WaitForOpens(3));
             s.Engine().Play(64000);
             Spin(150);
         },
         {live, live, live},
         {Trying, Playing, Trying, Playing}},
        {"Stop during the tries ends them",
         [](TPlayerOnFakes& s) {
             s.player->stop();
             // The first try would be due 20 ms after the drop, so one still pending after Stop
             // would have shown up as a second open by now.
             Spin(150);
         },
         {live},
         {Trying, Playing, Trying, Stopped}},
        {"another station during the tries ends them, and the window is told of it",
         [&other](TPlayerOnFakes& s) {
             // The player is in Trying already, yet a new station must be announced, hence Trying
             // twice in the expected states. The new address goes to the same engine.
             s.player->Play({QString(), other});
             Spin(150);
         },
         {live, other},
         {Trying, Playing, Trying, Trying}},
        {"closing during the tries ends them",
         [](TPlayerOnFakes& s) {
             s.player->close();
             Spin(150);
         },
         {live},
         {Trying, Playing, Trying, Stopped}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlayerOnFakes s;
        s.player->Play({QString(), live});
        // Can follow Play directly, as a plain stream address is handed to the engine within that
        // call, with no event loop needed in between.
        s.Engine().Play(128000);
        s.Engine().End(TEngineEnd::Dropped);
        // The state changes at the drop itself, before the first wait of 20 ms is over.
        EXPECT_EQ(s.player->Status().state, Trying);
        c.after(s);
        EXPECT_EQ(s.Engine().opened, c.opened);
        EXPECT_EQ(s.states, c.states);
    }
}

// The way the sound ends decides what follows: Dropped starts the tries, FinishedItem leads to
// MediaEnded and no further open. The 150 ms are well past the moment a first try would have come.
TEST(StationPlayerRetries, FiniteItemThatEndsIsOverNotReopened)
{
    TPlayerOnFakes s;
    s.player->Play({QString(), QStringLiteral("http://127.0.0.1:1/two-seconds.wav")});
    s.Engine().Play(1411000);
    s.Engine().End(TEngineEnd::FinishedItem);
    Spin(150);
    EXPECT_EQ(s.Engine().opened.size(), 1);
    EXPECT_EQ(s.states, (S{Trying, Playing, Ended}));
}

// Tries are for a station that has been heard. The same CannotOpen that is merely one failed try
// after a drop is final here, because no Play came before it.
TEST(StationPlayerRetries, StationThatNeverPlayedIsNotTriedAgain)
{
    TPlayerOnFakes s;
    s.player->Play({QString(), QStringLiteral("http://127.0.0.1:1/live")});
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
        // With exact timers the tries fall at 20, 60, 140, 220, 300 and 380 ms after the drop,
        // which with the first open makes 7. The next would be at 460 ms, past the limit. The
        // bounds leave two either way for timers that run late.
        int fewestOpens, mostOpens;
    };
    const Case cases[] = {
        // 20, 40, 80, 80... ms apart until 400 ms have passed.
        {"every try fails", [](TFakeEngine& e) { e.Fail(TEngineFailure::CannotOpen); }, 5, 9},
        {"each try plays 10 ms, then drops",
         [](TFakeEngine& e) {
             // A moment of sound must not start the limit or the spacing over. If it did, a
             // station that keeps dropping would be tried without end, and the opens would exceed
             // the upper bound.
             e.Play(128000);
             Spin(10);
             e.End(TEngineEnd::Dropped);
         },
         5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlayerOnFakes s;
        s.player->Play({QString(), QStringLiteral("http://127.0.0.1:1/live")});
        s.Engine().Play(128000);
        QElapsedTimer clock;
        clock.start();
        s.Engine().End(TEngineEnd::Dropped);
        // Starts at 2 because the first open was answered above. It ends when the state leaves
        // Trying or when no further open comes within a second.
        for (int opens = 2; s.player->Status().state == Trying && clock.elapsed() < 3000 && s.WaitForOpens(opens, 1000);
             ++opens)
            c.eachTry(s.Engine());
        // This is when the loop ended, which can be later than the moment of giving up if it was
        // still waiting for another open. So it is checked from below and not from above.
        const qint64 gaveUpAfter = clock.elapsed();
        const qsizetype opens = s.Engine().opened.size();
        Spin(150);
        EXPECT_EQ(s.player->Status().state, Failed);
        EXPECT_EQ(s.states.back(), Failed);
        // Two clocks counting whole milliseconds from different instants: 1 ms apart at most.
        EXPECT_GE(gaveUpAfter, kFast.giveUpAfterMs - 1);
        EXPECT_GE(opens, c.fewestOpens);
        EXPECT_LE(opens, c.mostOpens);
        EXPECT_EQ(s.Engine().opened.size(), opens); // and none after
    }
}

TEST(StationPlayerSettings, SettingsAndTitlesPassBetweenWindowAndEngine)
{
    TPlayerOnFakes s;
    // What the window reads before anything is played.
    EXPECT_EQ(s.player->URL(), QStringLiteral("mms://"));
    EXPECT_EQ(s.player->volume(), 50);
    EXPECT_EQ(s.player->Status().state, TPlayState::Fresh);
    s.player->setBufferingTime(1000);
    // Beyond the top of the range: 130 has to arrive as 100 at the engine and be read back as 100
    // from the player.
    s.player->setVolume(130);
    EXPECT_EQ(s.Engine().buffering, 1000);
    EXPECT_EQ(s.player->bufferingTime(), 1000);
    EXPECT_EQ(s.Engine().volume, 100);
    EXPECT_EQ(s.player->volume(), 100);

    s.player->Play({QString(), QStringLiteral("http://127.0.0.1:1/live")});
    s.Engine().Play(96000);
    EXPECT_EQ(s.player->Status().bitRate, 96000);
    s.Engine().SetTitle(QStringLiteral("Đorđe - Čaša vode"));
    EXPECT_EQ(s.player->Status().title, QStringLiteral("Đorđe - Čaša vode"));
    EXPECT_EQ(s.titles, QStringList{QStringLiteral("Đorđe - Čaša vode")});
    // One open, with its sound on from the start, since nothing else was being heard that it would
    // have to wait for.
    EXPECT_EQ(s.Engine().outputNow, QList<bool>{true});
    s.player->close();
    EXPECT_EQ(s.Engine().closes, 1);
}

TEST(StationPlayerHeadStart, OpensAheadAndSwitchesWithoutSilenceOnlyWhereItCan)
{
    const QString a = QStringLiteral("http://127.0.0.1:9/a.mp3");
    const QString b = QStringLiteral("http://127.0.0.1:9/b.mp3");
    const QString named = QStringLiteral("http://127.0.0.1:9/list.asx");
    // A sounds, as after a plain double click; what came before is forgotten.
    const auto playA = [a](TPlayerOnFakes& s) {
        s.player->Play({QString(), a});
        s.On(a).Play(128000);
        // Clears the states and sounds but not the engines' opens, so after playA a plain switch
        // counts 2 opens, A's and B's.
        s.states.clear();
        s.heard.clear();
    };
    struct Case {
        const char* what;
        std::function<void(TPlayerOnFakes&)> steps;
        S states;
        QStringList heard;
        int opens;
    };
    const Case cases[] = {
        {"opened ahead, the window hears nothing",
         [a](TPlayerOnFakes& s) {
             s.player->HeadStart(a);
             s.On(a).Play(128000);
         },
         {},
         {},
         1},
        {"opened ahead and ready, asked for: trying then playing, and not opened twice",
         [a](TPlayerOnFakes& s) {
             s.player->HeadStart(a);
             s.On(a).Play(128000);
             s.player->Play({QString(), a});
             // The engine reported this rate while the window was being told nothing, so the
             // player has to keep it and hand it over once the station is asked for.
             EXPECT_EQ(s.player->Status().bitRate, 128000);
         },
         {Trying, Playing},
         {"A+"},
         1},
        {"opened ahead, asked for before it is ready: playing once it is",
         [a](TPlayerOnFakes& s) {
             s.player->HeadStart(a);
             s.player->Play({QString(), a});
             EXPECT_EQ(s.states, S{Trying});
             s.On(a).Play(128000);
         },
         {Trying, Playing},
         {"A+"},
         1},
        {"a switch: trying at once, the station before heard until the new one sounds",
         [playA, b](TPlayerOnFakes& s) {
             playA(s);
             s.player->Play({QString(), b});
             // An empty list means there is no "A-" yet: A is still heard while B connects.
             EXPECT_EQ(s.heard, QStringList{});
             s.On(b).Play(96000);
             EXPECT_EQ(s.player->Status().bitRate, 96000);
         },
         {Trying, Playing},
         {"A-", "B+"},
         2},
        {"a switch to a station that cannot be opened stops the one before and says so",
         [playA, b](TPlayerOnFakes& s) {
             playA(s);
             s.player->Play({QString(), b});
             s.On(b).Fail(TEngineFailure::CannotOpen);
         },
         {Trying, Failed},
         {"A-"},
         2},
        {"a switch to a station that reaches the start limit stops the one before and says so",
         [playA, b](TPlayerOnFakes& s) {
             playA(s);
             s.player->Play({QString(), b});
             s.On(b).Fail(TEngineFailure::TimedOut);
         },
         {Trying, Failed},
         {"A-"},
         2},
        {"the station before is not brought back when it drops during a switch",
         [playA, a, b](TPlayerOnFakes& s) {
             playA(s);
             s.player->Play({QString(), b});
             // A has played, so on its own this drop would start the tries. During a switch it
             // must not: 100 ms are longer than the first wait of 20 ms, and the opens stay at 2.
             s.On(a).End(TEngineEnd::Dropped);
             Spin(100);
             s.On(b).Play(96000);
         },
         {Trying, Playing},
         {"A-", "B+"},
         2},
        {"and back again, on the engine the station before played on",
         [playA, a, b](TPlayerOnFakes& s) {
             playA(s);
             s.player->Play({QString(), b});
             s.On(b).Play(96000);
             // A's earlier connection is not taken up again, so this is a third open. The check
             // after the steps holds it to two engines.
             s.player->Play({QString(), a});
             s.On(a).Play(128000);
         },
         {Trying, Playing, Trying, Playing},
         {"A-", "B+", "B-", "A+"},
         3},
        {"stop during a switch silences both",
         [playA, b](TPlayerOnFakes& s) {
             playA(s);
             s.player->Play({QString(), b});
             s.player->stop();
         },
         {Trying, Stopped},
         {"A-"},
         2},
        {"close during a switch ends both engines",
         [playA, b](TPlayerOnFakes& s) {
             playA(s);
             s.player->Play({QString(), b});
             s.player->close();
             for (const TFakeEngine* engine : s.engines)
                 EXPECT_EQ(engine->closes, 1);
         },
         {Trying, Stopped},
         {"A-"},
         2},
        {"the station that plays is not opened ahead again",
         [playA, a](TPlayerOnFakes& s) {
             playA(s);
             s.player->HeadStart(a);
         },
         {},
         {},
         1},
        {"a named playlist is not opened ahead; asked for, it stops what sounds at once",
         [playA, named](TPlayerOnFakes& s) {
             playA(s);
             s.player->HeadStart(named);
             EXPECT_EQ(s.Opens(), 1);
             // The stream behind the playlist isn't known until it is resolved, so there is
             // nothing to open beside A, and A is silenced at once. The steps end before the
             // resolver can answer, which leaves the states at Trying.
             s.player->Play({QString(), named});
         },
         {Trying},
         {"A-"},
         1},
        {"opened ahead, then another station asked for: the early connection is closed",
         [a, b](TPlayerOnFakes& s) {
             s.player->HeadStart(b);
             s.player->Play({QString(), a});
             EXPECT_EQ(s.On(b).stops, 1);
             s.On(a).Play(128000);
         },
         {Trying, Playing},
         {"A+"},
         2},
        {"the early connection dropped and asked for later: a fresh open with its sound",
         [a](TPlayerOnFakes& s) {
             s.player->HeadStart(a);
             s.player->DropHeadStart();
             s.player->Play({QString(), a});
             // The dropped connection is not reused. The new open has nothing to wait for, so its
             // output is on from the start.
             EXPECT_EQ(s.On(a).outputNow.back(), true);
             s.On(a).Play(128000);
         },
         {Trying, Playing},
         {"A+"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlayerOnFakes s;
        c.steps(s);
        EXPECT_EQ(s.states, c.states);
        EXPECT_EQ(s.heard, c.heard);
        EXPECT_EQ(s.Opens(), c.opens);
        EXPECT_LE(s.engines.size(), 2) << "two engines at most";
        s.player.reset(); // ends cleanly with both engines
    }
}

// A live stream whose bytes stop (the fake engine says what it read): with
// no byte for 150 ms it is opened afresh beside the sound that still plays;
// a try that has not sounded after 300 ms is replaced; 1.2 s without sound
// and it is given up.
TEST(StationPlayerDeadPath, OpensAfreshBesideTheBufferAndTellsTheSilenceAsItIs)
{
    // Shortest and longest try are equal, so the draw has no effect, and the slow spacing starts
    // at 60 s, far beyond the limit of 1.2 s. Tries therefore follow each other every 300 ms.
    const TStallTimes quick{.silentAfterMs = 150,
                            .tryShortestMs = 300,
                            .tryLongestMs = 300,
                            .slowAfterMs = 60000,
                            .slowTryShortestMs = 60000,
                            .slowTryLongestMs = 60000,
                            .giveUpAfterMs = 1200,
                            .tickMs = 5};
    const QString a = QStringLiteral("http://127.0.0.1:9/a.mp3");
    // What an engine reports every 10 ms: bytes read or not, its sound run out or not.
    struct TFeed {
        // The read position in seconds, which grows by 0.01 with each report while bytes is set.
        // With bytes off the same position is reported again, and that is what the player has to
        // take as nothing new.
        double upTo = 0;
        bool bytes = true;
        bool starved = false;
        bool finite = false;
        // Reports for `ms`, or until `done`; false when `done` did not come.
        bool operator()(TFakeEngine& engine, int ms, const std::function<bool()>& done = {})
        {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < ms) {
                // Checked before each report, so no more is fed once the awaited state is there.
                // The spinning below is what lets the player's timers run between reports.
                if (done && done())
                    return true;
                if (bytes)
                    upTo += 0.01;
                engine.Read(upTo, starved, finite);
                Spin(10);
            }
            // Without a condition, running for the whole time is the success. With one, getting
            // here means it never came.
            return !done;
        }
    };
    // A second engine appears when a fresh connection is opened beside one that still sounds. The
    // returned lambda refers to s, so it must not outlive the case.
    const auto secondEngineOpened = [](TPlayerOnFakes& s) { return [&s] { return s.engines.size() == 2; }; };
    struct Case {
        const char* what;
        std::function<void(TPlayerOnFakes&, TFeed&)> after; // once A sounded and read for a while
        S states;
        QStringList heard;
        int opens;
    };
    const Case cases[] = {
        {"bytes keep coming: nothing opened again",
         [](TPlayerOnFakes& s, TFeed& feed) { feed(*s.engines[0], 500); },
         {Trying, Playing},
         {"A+"},
         1},
        {"bytes stop while sound is buffered: opened beside it, held back; the handover costs no silence",
         [&](TPlayerOnFakes& s, TFeed& feed) {
             feed.bytes = false;
             // The first engine has to keep reporting while the test waits, since its reports say
             // that sound is still buffered, which is why the fresh connection goes beside it.
             ASSERT_TRUE(feed(*s.engines[0], 3000, secondEngineOpened(s)));
             EXPECT_EQ(s.engines[1]->opened, QStringList{a});
             EXPECT_EQ(s.engines[1]->outputNow, QList<bool>{false});
             EXPECT_TRUE(s.engines[0]->sounding);
             EXPECT_EQ(s.player->Status().state, Playing);
             s.engines[1]->Play(128000);
             // The new connection is now the one watched. Without new bytes, the 300 ms of reports
             // below would pass the 150 ms of silence allowed and cause another open.
             feed.bytes = true;
             feed(*s.engines[1], 300);
         },
         {Trying, Playing},
         {"A+", "A-", "A+"},
         2},
        {"the buffer runs dry first: the connecting state over the silence, playing with the sound",
         [&](TPlayerOnFakes& s, TFeed& feed) {
             feed.bytes = false;
             ASSERT_TRUE(feed(*s.engines[0], 3000, secondEngineOpened(s)));
             // Set only once the second engine exists. Starved from the beginning, the player
             // would open again on the one engine, as a later case shows.
             feed.starved = true;
             ASSERT_TRUE(feed(*s.engines[0], 3000, [&s] { return s.player->Status().state == Trying; }));
             s.engines[1]->Play(128000);
             // Back to position 0 with bytes flowing and no starvation, as a new connection
             // reports from its own beginning.
             feed = TFeed{};
             feed(*s.engines[1], 300);
         },
         {Trying, Playing, Trying, Playing},
         {"A+", "A-", "A+"},
         2},
        {"tries into a dead path are replaced, never the failure state until the limit",
         [&](TPlayerOnFakes& s, TFeed& feed) {
             feed.bytes = false;
             ASSERT_TRUE(feed(*s.engines[0], 3000, secondEngineOpened(s)));
             feed.starved = true;
             // The tries come roughly 150, 450 and 750 ms after the last byte, inside the limit of
             // 1.2 s. With the first engine's open that makes 4.
             ASSERT_TRUE(feed(*s.engines[0], 3000, [&s] { return s.engines[1]->opened.size() == 3; }));
             s.engines[1]->Play(128000);
         },
         {Trying, Playing, Trying, Playing},
         {"A+", "A-", "A+"},
         4},
        {"bytes stop when nothing is buffered any more: tried again in place, on the one engine",
         [](TPlayerOnFakes& s, TFeed& feed) {
             feed.bytes = false;
             feed.starved = true;
             ASSERT_TRUE(feed(*s.engines[0], 3000, [&s] { return s.engines[0]->opened.size() == 3; }));
             EXPECT_EQ(s.engines.size(), 1);
             s.engines[0]->Play(128000);
         },
         {Trying, Playing, Trying, Playing},
         {"A+", "A-", "A+"},
         3},
        {"no sound for the whole limit: the failure state",
         [](TPlayerOnFakes& s, TFeed& feed) {
             feed.bytes = false;
             feed.starved = true;
             ASSERT_TRUE(feed(*s.engines[0], 5000, [&s] { return s.player->Status().state == Failed; }));
         },
         {Trying, Playing, Trying, Failed},
         {"A+", "A-"},
         -1},
        {"a fresh connection refused: the reconnect policy's spacing, then sound",
         [&](TPlayerOnFakes& s, TFeed& feed) {
             feed.bytes = false;
             ASSERT_TRUE(feed(*s.engines[0], 3000, secondEngineOpened(s)));
             // The refusal ends the wait beside the old sound: the state turns to Trying at once,
             // and the next open comes after the policy's first 20 ms with its output on, no
             // longer held back.
             s.engines[1]->Fail(TEngineFailure::CannotOpen);
             EXPECT_EQ(s.player->Status().state, Trying);
             ASSERT_TRUE(SpinUntil([&] { return s.engines[1]->opened.size() == 2; }, 1000));
             EXPECT_EQ(s.engines[1]->outputNow.back(), true);
             s.engines[1]->Play(128000);
         },
         {Trying, Playing, Trying, Playing},
         {"A+", "A-", "A+"},
         3},
        {"slow bytes (its buffer ran out but it reads on): the connecting state, no new connection",
         [](TPlayerOnFakes& s, TFeed& feed) {
             // Bytes still arrive, so the read position rises and the 150 ms without a byte never
             // build up, although each phase lasts 200 ms. The state alone follows the buffer, to
             // Trying and back to Playing.
             feed.starved = true;
             feed(*s.engines[0], 200);
             feed.starved = false;
             feed(*s.engines[0], 200);
         },
         {Trying, Playing, Trying, Playing},
         {"A+"},
         1},
        {"a file whose bytes stop: not opened again",
         [](TPlayerOnFakes& s, TFeed& feed) {
             feed.bytes = false;
             // The 500 ms would be more than enough for a live stream to be opened afresh. The
             // finite flag is what keeps the player from doing so.
             feed.finite = true;
             feed(*s.engines[0], 500);
         },
         {Trying, Playing},
         {"A+"},
         1},
        {"Stop: nothing opened again",
         [](TPlayerOnFakes& s, TFeed&) {
             s.player->stop();
             Spin(500);
         },
         {Trying, Playing, Stopped},
         {"A+", "A-"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlayerOnFakes s(quick);
        TFeed feed;
        s.player->Play({QString(), a});
        s.engines[0]->Play(128000);
        // Gives the watch some progress to start from, so that each case begins with a station
        // that sounds and has been read.
        feed(*s.engines[0], 50);
        c.after(s, feed);
        EXPECT_EQ(s.states, c.states);
        EXPECT_EQ(s.heard, c.heard);
        // A case gives -1 when the number of opens depends on how many tries fit in before the
        // limit. Its states and sounds are compared all the same.
        if (c.opens >= 0) {
            EXPECT_EQ(s.Opens(), c.opens);
        }
    }
}
