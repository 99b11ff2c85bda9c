// What the player does with playlists the engine reads itself and with
// servers that never give it a stream; real engine, real servers.
#include "playback/Listener.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"
#include "support/TestStreams.h"

#include <QElapsedTimer>
#include <functional>
#include <QFile>
#include <algorithm>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// AddressSanitizer's quarantine holds freed memory: the figures say nothing there.
constexpr bool kSanitizedBuild =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// The memory this process alone holds (its private pages), in bytes.
qint64 UniqueBytes()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 kib = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            kib += line.split(':').last().trimmed().split(' ').first().toLongLong();
    return kib * 1024;
}

} // namespace

TEST(Playlists, EndlessPlaylistBodiesCostAFewMegabytes)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    TSite site;
    ASSERT_TRUE(site.http.Started());
    struct Case {
        const char* what;
        const char* path;
        bool pressOpensIt; // the press opens ahead what the engine may open
    };
    const Case cases[] = {
        {"PLS named by its ending", "_endless/audio/x-scpls/list.pls", false},
        {"M3U named by its ending", "_endless/audio/x-mpegurl/list.m3u", false},
        {"PLS known by its type alone", "_endless/audio/x-scpls/station", true},
        {"M3U known by its type alone", "_endless/audio/x-mpegurl/station", true},
    };
    // One player for them all, as the window has.
    TListener p;
    const QString next = streams.Url(QStringLiteral("/tone.mp3"));
    const qint64 start = UniqueBytes();
    ASSERT_GT(start, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QString::fromLatin1(c.path);
        const QString address = site.http.Url(path);
        // The most memory held while a reader reads, checked as often as the
        // wait looks.
        qint64 peak = 0;
        const auto watching = [&peak](const std::function<bool()>& done) {
            return [&peak, done] {
                peak = std::max(peak, UniqueBytes());
                return done();
            };
        };
        const auto readingEnded = [&] { return site.http.SendingTo(path) == 0; };
        const qint64 before = UniqueBytes();
        // One press: the station opened ahead, until its reader gives up.
        p.player->HeadStart(address);
        if (c.pressOpensIt) {
            ASSERT_TRUE(SpinUntil(watching([&] { return site.http.RequestsFor(path) >= 1; }), 5000));
        }
        ASSERT_TRUE(SpinUntil(watching(readingEnded), 15000));
        const qint64 pressPeak = peak;
        const qint64 afterPress = UniqueBytes();
        // A double click: the press, then the activation.
        peak = 0;
        p.player->HeadStart(address);
        p.player->Play({QString(), address});
        ASSERT_TRUE(SpinUntil(watching([&] { return p.player->Status().state == TPlayState::Ready; }), 20000));
        ASSERT_TRUE(SpinUntil(watching(readingEnded), 15000));
        const qint64 doubleClickPeak = peak;
        const qint64 afterDoubleClick = UniqueBytes();
        std::printf("[ figure ] %s: a press %+.1f MB at most (%+.1f MB after), then a double click %+.1f MB at most"
                    " (%+.1f MB after); private memory\n",
                    c.what, double(pressPeak - before) / 1e6, double(afterPress - before) / 1e6,
                    double(doubleClickPeak - afterPress) / 1e6, double(afterDoubleClick - afterPress) / 1e6);
        // FFmpeg probes a body it cannot name up to 10 MiB (its buffer and
        // the stream's, for a moment) before the engine gives it up: a press
        // on an address without a playlist ending costs that much while it
        // lasts. What stays is a few MB.
        if (!kSanitizedBuild) {
            EXPECT_LT(pressPeak - before, 40'000'000);
            EXPECT_LT(doubleClickPeak - afterPress, 40'000'000);
            EXPECT_LT(afterPress - before, 8'000'000);
            EXPECT_LT(afterDoubleClick - afterPress, 8'000'000);
        }
        // And the next station plays.
        p.player->Play({QString(), next});
        ASSERT_TRUE(p.WaitFor(TPlayState::Playing, 10000));
        ASSERT_TRUE(p.WaitForMoreSound(0.5));
    }
    std::printf("[ figure ] all four, each played after: %+.1f MB\n", double(UniqueBytes() - start) / 1e6);
}

TEST(Playlists, PlaysTheFirstPlayableEntry)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    const QByteArray stream = streams.Url(QStringLiteral("/tone.mp3")).toUtf8();
    QTemporaryDir root;
    // Local and engine-only entries come first: they must be passed over.
    WriteBytes(root.filePath(QStringLiteral("a.pls")),
               "[playlist]\nNumberOfEntries=5\nFile1=file:///dev/zero\nFile2=/etc/passwd\n"
               "File3=av://lavfi:sine=frequency=1000\nFile4=memory://x\nFile5="
                   + stream + "\n");
    WriteBytes(root.filePath(QStringLiteral("local.pls")),
               "[playlist]\nNumberOfEntries=2\nFile1=/dev/zero\nFile2=lavfi://sine=frequency=1000\n");
    // An ASF reference as Windows Media servers serve it: the ASF streams'
    // type, no playlist ending. The engine reads it as a playlist of its
    // own and takes its http entries for mmsh.
    WriteBytes(root.filePath(QStringLiteral("reference")),
               "[Reference]\r\nRef1=" + stream + "\r\nRef2=http://127.0.0.1:1/gone\r\n");
    // RealAudio metafiles: one address a line, by their ending or their type.
    const QByteArray ram = "# Radio Ton\n\n" + stream + "\nhttp://127.0.0.1:1/gone\n";
    WriteBytes(root.filePath(QStringLiteral("radio.ram")), ram);
    WriteBytes(root.filePath(QStringLiteral("realaudio")), ram);
    // A kind the engine does not read, at an address that does not name it:
    // the engine's "unrecognised" sends it to the resolver. (Addresses that
    // name such a kind go to the resolver at once: the station player's and
    // the resolver's own tests.)
    WriteBytes(root.filePath(QStringLiteral("station")),
               "<asx version=\"3.0\"><entry><ref href=\"file:///dev/zero\"/><ref href=\"" + stream
                   + "\"/></entry></asx>\n");
    THttpTestServer http(root.path());
    ASSERT_TRUE(http.Started());

    struct Case {
        const char* file;
        TPlayState state;
    };
    const Case cases[] = {
        {"a.pls", TPlayState::Playing},
        {"station", TPlayState::Playing},
        {"_typed/video/x-ms-asf/reference", TPlayState::Playing},
        {"radio.ram", TPlayState::Playing},
        {"_typed/audio/x-pn-realaudio/realaudio", TPlayState::Playing},
        {"local.pls", TPlayState::Ready},
    };
    for (const Case& c : cases) {
        TListener p;
        p.player->Play({QString(), http.Url(QString::fromUtf8(c.file))});
        ASSERT_TRUE(SpinUntil(
            [&] {
                return p.player->Status().state == TPlayState::Playing || p.player->Status().state == TPlayState::Ready;
            },
            10000))
            << c.file;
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
               "<track><location>rtsp://127.0.0.1:1/gone</location></track><track><location>"
                   + stream + "</location></track></trackList></playlist>\n");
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
        ASSERT_TRUE(SpinUntil(
            [&] {
                return p.player->Status().state == TPlayState::Playing || p.player->Status().state == TPlayState::Ready;
            },
            20000));
        EXPECT_EQ(p.player->Status().state, c.state);
        if (c.state == TPlayState::Playing) {
            Spin(800);
            EXPECT_NEAR(TailFrequency(ReadWav(p.wav), 0.5), 440, 5) << "the http entry is heard";
        }
        Spin(100); // and nothing more
        EXPECT_EQ(std::count(p.states.begin(), p.states.end(), TPlayState::Ready),
                  c.state == TPlayState::Ready ? 1 : 0);
    }
}

// A dead first server behind a load balancer: it accepts and never
// answers, or answers and never sends a sound. The next entry plays.
TEST(Playlists, AnEntryThatHangsGivesWayToTheNext)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    const QByteArray stream = streams.Url(QStringLiteral("/tone.mp3")).toUtf8();
    TSite site;
    ASSERT_TRUE(site.http.Started());
    WriteBytes(site.File(QStringLiteral("slow.mp3")), QByteArray(64 * 1024, '\x55'));
    const QByteArray never = site.http.Url(QStringLiteral("_never/live")).toUtf8();
    const QByteArray silent = site.http.Url(QStringLiteral("_drip/1000/slow.mp3")).toUtf8();
    WriteBytes(site.File(QStringLiteral("never.pls")),
               "[playlist]\nNumberOfEntries=2\nFile1=" + never + "\nFile2=" + stream + "\n");
    WriteBytes(site.File(QStringLiteral("never.m3u")), "#EXTM3U\n" + never + "\n" + stream + "\n");
    WriteBytes(site.File(QStringLiteral("silent.pls")),
               "[playlist]\nNumberOfEntries=2\nFile1=" + silent + "\nFile2=" + stream + "\n");
    WriteBytes(site.File(QStringLiteral("silent.m3u")), "#EXTM3U\n" + silent + "\n" + stream + "\n");
    WriteBytes(site.File(QStringLiteral("never.ram")), "# Radio Ton\n" + never + "\n" + stream + "\n");
    const char* const stations[] = {"never.pls", "never.m3u", "silent.pls", "silent.m3u", "never.ram"};
    // All at once: each waits out its first entry.
    std::vector<std::unique_ptr<TListener>> listeners;
    QElapsedTimer clock;
    clock.start();
    for (const char* station : stations) {
        listeners.push_back(std::make_unique<TListener>());
        listeners.back()->player->Play({QString(), site.http.Url(QString::fromLatin1(station))});
    }
    for (size_t i = 0; i < listeners.size(); ++i) {
        SCOPED_TRACE(stations[i]);
        TListener& p = *listeners[i];
        EXPECT_TRUE(SpinUntil(
            [&] {
                return p.player->Status().state == TPlayState::Playing || p.player->Status().state == TPlayState::Ready;
            },
            30000));
        EXPECT_EQ(p.player->Status().state, TPlayState::Playing);
        std::printf("[ figure ] %s: the second entry plays after %.1f s\n", stations[i],
                    double(p.lastPlayingAt) / 1000);
        ASSERT_TRUE(p.WaitForMoreSound(0.8));
        EXPECT_NEAR(p.Tone(), 440, 5);
        EXPECT_EQ(std::count(p.states.begin(), p.states.end(), TPlayState::Ready), 0);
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
        {"%C4%8Ca%C5%A1a%20vode", QStringLiteral("\u010ca\u0161a vode")},                      // UTF-8
        {"%C8a%9Aa%20vode%20-%20%8Aaban", QStringLiteral("\u010ca\u0161a vode - \u0160aban")}, // Windows-1250
        {"Plain%20ASCII", QStringLiteral("Plain ASCII")},
    };
    for (const Case& c : cases) {
        // Titles are timed with the audio: play in real time.
        TListener listener(true);
        TStationPlayer& player = *listener.player;
        player.Play(
            {QString(), site.http.Url(QStringLiteral("_icytitle/tone.mp3?title=") + QString::fromUtf8(c.encoded))});
        EXPECT_TRUE(SpinUntil([&] { return player.Status().title == c.shown; }, 6000))
            << c.encoded << " shown as " << qPrintable(player.Status().title);
    }
}
