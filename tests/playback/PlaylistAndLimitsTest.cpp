// What the player does with playlists the engine reads itself and with
// servers that never give it a stream; real engine, real servers.
#include "playback/Listener.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"
#include "support/TestStreams.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

} // namespace

TEST(Playlists, PlaysTheFirstPlayableEntry)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    const QByteArray stream = streams.Url(QStringLiteral("/tone.mp3")).toUtf8();
    QTemporaryDir root;
    // Local and engine-only entries come first: they must be passed over.
    WriteBytes(root.filePath(QStringLiteral("a.pls")),
          "[playlist]\nNumberOfEntries=5\nFile1=file:///dev/zero\nFile2=/etc/passwd\n"
          "File3=av://lavfi:sine=frequency=1000\nFile4=memory://x\nFile5=" + stream + "\n");
    WriteBytes(root.filePath(QStringLiteral("local.pls")),
          "[playlist]\nNumberOfEntries=2\nFile1=/dev/zero\nFile2=lavfi://sine=frequency=1000\n");
    // A kind the engine does not read, at an address that does not name it:
    // the engine's "unrecognised" sends it to the resolver. (Addresses that
    // name such a kind go to the resolver at once: the station player's and
    // the resolver's own tests.)
    WriteBytes(root.filePath(QStringLiteral("station")),
          "<asx version=\"3.0\"><entry><ref href=\"file:///dev/zero\"/><ref href=\"" + stream + "\"/></entry></asx>\n");
    THttpTestServer http(root.path());
    ASSERT_TRUE(http.Started());

    struct Case {
        const char* file;
        TPlayState state;
    };
    const Case cases[] = {
        {"a.pls", TPlayState::Playing},
        {"station", TPlayState::Playing},
        {"local.pls", TPlayState::Ready},
    };
    for (const Case& c : cases) {
        TListener p;
        p.player->Play({QString(), http.Url(QString::fromUtf8(c.file))});
        ASSERT_TRUE(SpinUntil([&] { return p.player->Status().state == TPlayState::Playing || p.player->Status().state == TPlayState::Ready; }, 10000)) << c.file;
        EXPECT_EQ(p.player->Status().state, c.state) << c.file;
        if (c.state == TPlayState::Playing) {
            EXPECT_EQ(p.player->Status().bitRate, 128000) << c.file;
            ASSERT_TRUE(p.WaitForMoreSound(0.8)) << c.file;
            EXPECT_NEAR(TailFrequency(ReadWav(p.wav), 0.5), 440, 5) << c.file;
        }
    }
}

TEST(Playlists, GoesOnPastEntriesTheEngineCannotOpen)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    const QByteArray stream = streams.Url(QStringLiteral("/tone.mp3")).toUtf8();
    TSite site;
    ASSERT_TRUE(site.http.Started());
    // Nothing listens on port 1: the engine's connections are refused.
    WriteBytes(site.File(QStringLiteral("dead-ref-first.asx")),
               "<asx version=\"3.0\"><entry><ref href=\"mms://127.0.0.1:1/gone\"/><ref href=\"" + stream
                   + "\"/></entry></asx>\n");
    WriteBytes(site.File(QStringLiteral("dead-track-first.xspf")),
               "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
               "<track><location>rtsp://127.0.0.1:1/gone</location></track><track><location>" + stream
                   + "</location></track></trackList></playlist>\n");
    WriteBytes(site.File(QStringLiteral("all-dead.asx")),
               "<asx version=\"3.0\"><entry><ref href=\"mms://127.0.0.1:1/gone\"/></entry>"
               "<entry><ref href=\"rtsp://127.0.0.1:1/gone\"/></entry></asx>\n");
    struct Case {
        const char* file;
        TPlayState state;
    };
    const Case cases[] = {
        {"dead-ref-first.asx", TPlayState::Playing},
        {"dead-track-first.xspf", TPlayState::Playing},
        {"all-dead.asx", TPlayState::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TListener p;
        p.player->Play({QString(), site.http.Url(QString::fromUtf8(c.file))});
        ASSERT_TRUE(SpinUntil([&] { return p.player->Status().state == TPlayState::Playing || p.player->Status().state == TPlayState::Ready; }, 20000));
        EXPECT_EQ(p.player->Status().state, c.state);
        if (c.state == TPlayState::Playing) {
            Spin(800);
            EXPECT_NEAR(TailFrequency(ReadWav(p.wav), 0.5), 440, 5) << "the http entry is heard";
        }
        Spin(100); // and nothing more
        EXPECT_EQ(std::count(p.states.begin(), p.states.end(), TPlayState::Ready), c.state == TPlayState::Ready ? 1 : 0);
    }
}

TEST(Playlists, PageInPlaceOfAStreamFails)
{
    QTemporaryDir root;
    WriteBytes(root.filePath(QStringLiteral("index.html")), "<html><body>Not a stream</body></html>\n");
    THttpTestServer http(root.path());
    ASSERT_TRUE(http.Started());
    TListener p;
    p.player->Play({QString(), http.Url(QStringLiteral("index.html"))});
    EXPECT_TRUE(p.WaitFor(TPlayState::Ready, 10000));
}

TEST(StartLimit, StreamStalledInProbingFailsAfterTheLimit)
{
    // A byte every 100 ms keeps the connection alive but never gives the
    // engine enough to know what it plays.
    QTemporaryDir root;
    WriteBytes(root.filePath(QStringLiteral("slow.mp3")), QByteArray(64 * 1024, '\x55'));
    THttpTestServer http(root.path());
    ASSERT_TRUE(http.Started());
    TMpvOptions engine;
    engine.startTimeLimitMs = 1500; // the program's is 8 s
    TListener p(false, {}, engine);
    QElapsedTimer clock;
    clock.start();
    p.player->Play({QString(), http.Url(QStringLiteral("_drip/100/slow.mp3"))});
    ASSERT_TRUE(p.WaitFor(TPlayState::Ready, engine.startTimeLimitMs + 3000));
    EXPECT_GE(clock.elapsed(), engine.startTimeLimitMs - 100);
}

TEST(StartLimit, ClosingNeverWaitsOnAStuckEngine)
{
    QTemporaryDir root;
    THttpTestServer http(root.path());
    ASSERT_TRUE(http.Started());
    auto p = std::make_unique<TListener>();
    p->player->Play({QString(), http.Url(QStringLiteral("_never"))});
    // The engine is stuck once the server holds its request unanswered.
    ASSERT_TRUE(SpinUntil([&] { return http.RequestsFor(QStringLiteral("_never")) > 0; }, 5000));
    QElapsedTimer clock;
    clock.start();
    p->player->close();
    EXPECT_LT(clock.elapsed(), 50);
    p.reset();
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(Titles, StreamTitleIsDecodedAsUtf8OrElseWindows1250)
{
    TSite site;
    ASSERT_TRUE(site.http.Started());
    ASSERT_TRUE(EncodeTone(site.File(QStringLiteral("tone.mp3")), 440, 8, Mp3At(128)));

    struct Case {
        const char* encoded; // the title's bytes as sent
        QString shown;
    };
    const Case cases[] = {
        {"%C4%8Ca%C5%A1a%20vode", QStringLiteral("\u010ca\u0161a vode")}, // UTF-8
        {"%C8a%9Aa%20vode%20-%20%8Aaban", QStringLiteral("\u010ca\u0161a vode - \u0160aban")}, // Windows-1250
        {"Plain%20ASCII", QStringLiteral("Plain ASCII")},
    };
    for (const Case& c : cases) {
        // Titles are timed with the audio: play in real time.
        TListener listener(true);
        TStationPlayer& player = *listener.player;
        player.Play({QString(), site.http.Url(QStringLiteral("_icytitle/tone.mp3?title=") + QString::fromUtf8(c.encoded))});
        EXPECT_TRUE(SpinUntil([&] { return player.Status().title == c.shown; }, 6000))
            << c.encoded << " shown as " << qPrintable(player.Status().title);
    }
}
