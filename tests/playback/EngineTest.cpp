// The player against real parts: icecast2 fed by ffmpeg on 127.0.0.1, the
// real engine writing its sound to a WAV file that the tests analyse.
#include "playback/Listener.h"
#include "support/QtPrinting.h"
#include "support/TestStreams.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString kPlaying128 = QStringLiteral("Status: Slusate Tone sa brzinom od 128 Kbit/s..");
const QString kTrying = QStringLiteral("Status: Kavora Radio pokusava otvoriti Tone..");
const QString kFailed = QStringLiteral("Status: Tone se nije mogao ucitati. Probaj opet!");

} // namespace

TEST(Engine, ToneArrivesWithTryingThenPlayingAtTheAnnouncedRate)
{
    struct Case {
        const char* mount;
        double frequency;
        QString playingLine;
    };
    const Case cases[] = {
        {"/tone.mp3", 440, kPlaying128},
        {"/tone.opus", 660, QStringLiteral("Status: Slusate Tone sa brzinom od 96 Kbit/s..")},
    };
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440"), QStringLiteral("/tone.opus=opus:660")});
    ASSERT_TRUE(streams.Ready());
    for (const Case& c : cases) {
        TListener listener;
        listener.player->Play({QString(), streams.Url(QString::fromUtf8(c.mount))});
        ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 10000)) << c.mount;
        ASSERT_TRUE(listener.WaitForMoreSound(1.0)) << c.mount;
        EXPECT_EQ(listener.lines, (QStringList{kTrying, c.playingLine})) << c.mount;
        EXPECT_NEAR(listener.Tone(), c.frequency, 5) << c.mount;
    }
}

TEST(Engine, MissingMountReportsFailureWithinTenSeconds)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    TListener listener;
    listener.player->Play({QString(), streams.Url(QStringLiteral("/nothing-here.mp3"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Ready, 10000));
    EXPECT_EQ(listener.lines, (QStringList{kTrying, kFailed}));
    Spin(800); // a station that never played is not retried
    EXPECT_EQ(listener.lines.size(), 2);
}

TEST(Engine, AddressesOutsideTheStreamSchemesAreRefused)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    const QString port = streams.Url(QString()).section(u':', -1);
    const QString addresses[] = {
        QStringLiteral("/etc/passwd"),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("data:audio/mpeg;base64,AAAA"),
        QStringLiteral("lavfi://sine"),
        QStringLiteral("av://lavfi:sine=frequency=440"),
        QStringLiteral("edl://%10%/dev/zero"),
        QStringLiteral("memory://hello"),
        // A local file behind the engine's own stream scheme, to the same port.
        QStringLiteral("ffmpeg://http://127.0.0.1:%1/tone.mp3").arg(port),
    };
    for (const QString& address : addresses) {
        TListener listener;
        listener.player->Play({QString(), address});
        ASSERT_TRUE(listener.WaitFor(TPlayState::Ready, 3000)) << qPrintable(address);
        Spin(300);
        EXPECT_EQ(listener.player->Status().state, TPlayState::Ready) << qPrintable(address);
        EXPECT_EQ(listener.lastPlayingAt, -1) << qPrintable(address);
    }
}

TEST(Engine, SwitchWhilePlayingChangesTheTone)
{
    TTestStreams streams({QStringLiteral("/a.mp3=mp3:440"), QStringLiteral("/b.mp3=mp3:880")});
    ASSERT_TRUE(streams.Ready());
    TListener listener;
    listener.player->Play({QString(), streams.Url(QStringLiteral("/a.mp3"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 10000));
    ASSERT_TRUE(listener.WaitForMoreSound(1.0));
    EXPECT_NEAR(listener.Tone(), 440, 5);
    listener.player->Play({QString(), streams.Url(QStringLiteral("/b.mp3"))});
    EXPECT_EQ(listener.player->Status().state, TPlayState::Transitioning);
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 10000));
    // Both engines write the one file; on a busy machine the old one's last
    // blocks may still come after the new one's first.
    EXPECT_TRUE(SpinUntil([&] { return std::abs(listener.Tone() - 880) <= 5; }, 10000)) << listener.Tone();
    EXPECT_EQ(listener.lines, (QStringList{kTrying, kPlaying128, kTrying, kPlaying128}));
}

TEST(Engine, StopEndsTheSoundAndEmptiesTheLine)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    TListener listener;
    listener.player->Play({QString(), streams.Url(QStringLiteral("/tone.mp3"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 10000));
    ASSERT_TRUE(listener.WaitForMoreSound(0.5));
    listener.player->stop();
    EXPECT_EQ(listener.player->Status().state, TPlayState::Stopped);
    EXPECT_EQ(listener.lines.last(), QString());
    Spin(500);
    const size_t stoppedAt = ReadWav(listener.wav).samples.size();
    ASSERT_GT(stoppedAt, 44100u); // it did play
    Spin(1000);
    EXPECT_EQ(ReadWav(listener.wav).samples.size(), stoppedAt);
    EXPECT_EQ(listener.player->Status().state, TPlayState::Stopped);
    EXPECT_EQ(listener.player->URL(), streams.Url(QStringLiteral("/tone.mp3")));
}

TEST(Engine, SoundReturnsWithinTwoSecondsOfTheSource)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    // Tries at most a second apart: the listener's schedule waits up to 10 s.
    TListener listener(false, TReconnectTimes{250, 1000, 60000});
    listener.player->Play({QString(), streams.Url(QStringLiteral("/tone.mp3"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 10000));
    ASSERT_TRUE(listener.WaitForMoreSound(0.5));
    ASSERT_TRUE(streams.Command(QStringLiteral("kill /tone.mp3")));
    ASSERT_TRUE(listener.WaitFor(TPlayState::Transitioning, 5000));
    Spin(1500);
    EXPECT_EQ(listener.player->Status().state, TPlayState::Transitioning); // still trying, not given up
    ASSERT_TRUE(streams.Command(QStringLiteral("add /tone.mp3 mp3 440")));
    const qint64 returnedAt = listener.clock.elapsed();
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 4000));
    EXPECT_LE(listener.lastPlayingAt - returnedAt, 2000);
    ASSERT_TRUE(listener.WaitForMoreSound(1.0));
    EXPECT_NEAR(listener.Tone(), 440, 5);
    EXPECT_EQ(listener.lines, (QStringList{kTrying, kPlaying128, kTrying, kPlaying128}));
}

TEST(Engine, ChainedOggPlaysThroughItsChains)
{
    // A new Ogg chain every second, the tone alternating.
    TTestStreams streams({QStringLiteral("/chain.ogg=chain:440,880:1")});
    ASSERT_TRUE(streams.Ready());
    TListener listener;
    listener.player->Play({QString(), streams.Url(QStringLiteral("/chain.ogg"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 10000));
    ASSERT_TRUE(listener.WaitForMoreSound(4.5, 20000));
    EXPECT_EQ(listener.states, (std::vector<TPlayState>{TPlayState::Transitioning, TPlayState::Playing}));
    // Both tones, one after the other, in quarter-second windows of what was written.
    const TWavSound sound = ReadWav(listener.wav);
    const size_t window = size_t(sound.sampleRate / 4);
    int low = 0, high = 0, changes = 0;
    double previous = 0;
    for (size_t at = 0; sound.sampleRate > 0 && at + window <= sound.samples.size(); at += window) {
        const double f = ToneFrequency(sound, at, window);
        const double tone = std::abs(f - 440) < 10 ? 440 : std::abs(f - 880) < 10 ? 880 : 0;
        low += tone == 440;
        high += tone == 880;
        if (tone != 0 && previous != 0 && tone != previous)
            ++changes;
        if (tone != 0)
            previous = tone;
    }
    EXPECT_GE(low, 2);
    EXPECT_GE(high, 2);
    EXPECT_GE(changes, 2);
}

TEST(Engine, ChainedVorbisNamesItsRateFromTheFirstPlayingTextOn)
{
    // 96 kbit/s Vorbis, a new link every 2 s, no icy-br: the engine measures
    // each link's first packets at about a quarter of the rate.
    TTestStreams streams({QStringLiteral("/titles.ogg=titles:440,660,880:2")});
    ASSERT_TRUE(streams.Ready());
    TListener listener;
    listener.player->Play({QString(), streams.Url(QStringLiteral("/titles.ogg"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 10000));
    // Past three links.
    ASSERT_TRUE(listener.WaitForMoreSound(6.5, 20000));
    QList<int> rates;
    for (const QString& line : listener.lines)
        if (line.startsWith(QStringLiteral("Status: Slusate ")))
            rates << line.section(QStringLiteral(" sa brzinom od "), 1).section(u' ', 0, 0).toInt();
    ASSERT_FALSE(rates.isEmpty());
    for (const int rate : rates)
        EXPECT_NEAR(rate, 96, 5) << qPrintable(listener.lines.join(u'|'));
}

TEST(Engine, NowPlayingTitleFollowsTheStream)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    // Titles are timed with the audio; written to the file faster than real
    // time, the engine did not pass a new title on within 8 s here.
    TListener listener(true);
    QStringList titles;
    QObject::connect(listener.player.get(), &TPlayer::StatusChange, [&](const TPlayerStatus& status) {
        if (titles.isEmpty() || titles.last() != status.title)
            titles << status.title;
    });
    listener.player->Play({QString(), streams.Url(QStringLiteral("/tone.mp3"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 10000));
    const QString title = QStringLiteral("Đorđe - Čaša vode");
    ASSERT_TRUE(streams.Command(QStringLiteral("title /tone.mp3 ") + title));
    EXPECT_TRUE(SpinUntil([&] { return listener.player->Status().title == title; }, 12000))
        << qPrintable(titles.join(u'|'));
    EXPECT_TRUE(titles.contains(title));
}

TEST(Engine, EachOpenTellsItsFirstTitleEvenWhenTheOpenBeforeEndedOnIt)
{
    TSite site;
    ASSERT_TRUE(site.http.Started());
    ASSERT_TRUE(EncodeTone(site.File(QStringLiteral("tone.mp3")), 440, 8, Mp3At(128)));
    // Titles are timed with the sound: in real time, to no output.
    TMpvEngine engine(SoundNowhere());
    QStringList titles;
    QObject::connect(&engine, &TEngine::TitleChanged, [&titles](const QString& t) { titles << t; });
    const QString title = QStringLiteral("Pjesma");
    engine.Open(site.http.Url(QStringLiteral("_icytitle/tone.mp3?title=Pjesma")));
    ASSERT_TRUE(SpinUntil([&] { return engine.Title() == title; }, 10000));
    // Another station, the same title.
    titles.clear();
    engine.Open(site.http.Url(QStringLiteral("_icytitle/tone.mp3?title=Pjesma&br=64")));
    EXPECT_TRUE(SpinUntil([&] { return titles.contains(title); }, 10000)) << qPrintable(titles.join(u'|'));
    EXPECT_EQ(titles.first(), QString()) << "the open before's title is not kept";
    EXPECT_EQ(engine.Title(), title);
}

TEST(Engine, StartsHoldingMmsWithoutOpeningIt)
{
    TListener listener;
    EXPECT_EQ(listener.player->URL(), QStringLiteral("mms://"));
    EXPECT_EQ(listener.player->volume(), 50);
    Spin(500);
    EXPECT_EQ(listener.player->Status().state, TPlayState::Fresh);
    EXPECT_TRUE(listener.states.empty());
    EXPECT_FALSE(QFileInfo::exists(listener.wav)); // no sound output was ever opened
}

TEST(Engine, HeldBackOpenIsReadyInSilenceUntilItsSoundIsLetOut)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    QTemporaryDir dir;
    const QString wav = SoundFileIn(dir);
    TMpvEngine engine(SoundTo(wav));
    int ready = 0;
    QObject::connect(&engine, &TEngine::Playing, [&ready] { ++ready; });
    engine.Open(streams.Url(QStringLiteral("/tone.mp3")), false);
    ASSERT_TRUE(SpinUntil([&] { return ready > 0; }, 10000));
    Spin(500);
    EXPECT_LT(ReadWav(wav).samples.size(), 4410u) << "sound came out before it was let out";
    engine.StartOutput();
    ASSERT_TRUE(WaitForMoreSound(wav, 1.0));
    EXPECT_NEAR(TailFrequency(ReadWav(wav), 0.5), 440, 5);
    EXPECT_EQ(ready, 1);
}

TEST(Engine, TitlesFromTheStreamItselfFollowEachOggLinkAndGiveWayToIcy)
{
    // Chained Ogg Vorbis, a new link every 2 s, no ICY titles: with artists
    // ("Artist N - Song N") and without ("Song N"); chained Opus, whose tags
    // the engine joins to the links' before ("Artist 1;Artist 2"); Vorbis
    // whose first link carries a 100 000-byte comment.
    TTestStreams streams(
        {QStringLiteral("/titles.ogg=titles:440,660,880:2"), QStringLiteral("/songs.ogg=songs:440,660,880:2"),
         QStringLiteral("/opus.ogg=opustitles:440,660,880:2"), QStringLiteral("/big.ogg=bigcomment:440,660,880:2")});
    ASSERT_TRUE(streams.Ready());
    // An MP3 file with its own tags, served plainly and with an ICY title.
    TSite site;
    ASSERT_TRUE(site.http.Started());
    ASSERT_TRUE(EncodeTone(site.File(QStringLiteral("tagged.mp3")), 440, 8,
                           Mp3At(128)
                               + QStringList{QStringLiteral("-metadata"), QStringLiteral("title=Pjesma"),
                                             QStringLiteral("-metadata"), QStringLiteral("artist=Izvodjac")}));
    const QString icy = QStringLiteral("Đorđe - Čaša vode");
    struct Case {
        const char* what;
        QString address;
        QStringList cycle; // the titles in the order they come round; one: the one it settles on
    };
    const Case cases[] = {
        {"Ogg links with artists",
         streams.Url(QStringLiteral("/titles.ogg")),
         {QStringLiteral("Artist 1 - Song 1"), QStringLiteral("Artist 2 - Song 2"),
          QStringLiteral("Artist 3 - Song 3")}},
        {"Ogg links with titles only",
         streams.Url(QStringLiteral("/songs.ogg")),
         {QStringLiteral("Song 1"), QStringLiteral("Song 2"), QStringLiteral("Song 3")}},
        {"chained Opus links",
         streams.Url(QStringLiteral("/opus.ogg")),
         {QStringLiteral("Artist 1 - Song 1"), QStringLiteral("Artist 2 - Song 2"),
          QStringLiteral("Artist 3 - Song 3")}},
        {"links after one with a 100 000-byte comment",
         streams.Url(QStringLiteral("/big.ogg")),
         {QStringLiteral("Artist 1 - Song 1"), QStringLiteral("Artist 2 - Song 2"),
          QStringLiteral("Artist 3 - Song 3")}},
        {"a file's own tags", site.http.Url(QStringLiteral("tagged.mp3")), {QStringLiteral("Izvodjac - Pjesma")}},
        {"ICY over the file's tags",
         site.http.Url(QStringLiteral("_icytitle/tagged.mp3?title=") + QString::fromUtf8(QUrl::toPercentEncoding(icy))),
         {icy}},
    };
    // Titles are timed with the sound: each engine in real time, to no output.
    struct Heard {
        std::unique_ptr<TMpvEngine> engine = std::make_unique<TMpvEngine>(SoundNowhere());
        QStringList titles;
    };
    std::vector<Heard> heard(std::size(cases));
    for (size_t i = 0; i < heard.size(); ++i) {
        Heard& h = heard[i];
        QObject::connect(h.engine.get(), &TEngine::TitleChanged, [&h](const QString& t) {
            if (!t.isEmpty())
                h.titles << t;
        });
        h.engine->Open(cases[i].address);
    }
    // Four links of each chain; the files' titles by then too.
    SpinUntil(
        [&] {
            return std::all_of(heard.begin(), heard.begin() + 4, [](const Heard& h) { return h.titles.size() >= 4; });
        },
        20000);
    for (size_t i = 0; i < heard.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const QStringList& titles = heard[i].titles;
        ASSERT_FALSE(titles.isEmpty());
        if (c.cycle.size() == 1) {
            // (The file's own tags may show until the first ICY block.)
            EXPECT_EQ(titles.last(), c.cycle.first());
            EXPECT_EQ(heard[i].engine->Title(), c.cycle.first());
            continue;
        }
        // Each link's title in turn, from wherever the listener came in.
        EXPECT_GE(titles.size(), 4) << qPrintable(titles.join(u'|'));
        const qsizetype first = c.cycle.indexOf(titles.first());
        ASSERT_GE(first, 0) << qPrintable(titles.first());
        for (qsizetype at = 0; at < titles.size(); ++at)
            EXPECT_EQ(titles[at], c.cycle[(first + at) % c.cycle.size()]) << qPrintable(titles.join(u'|'));
    }
}

TEST(Engine, HeldBackOpenLetOutAfterARestStartsAsNearLiveAsAFreshOpen)
{
    // A tone that steps every second of the source's clock: where in the
    // stream the first sound is. The engine is driven directly: open held,
    // rest, let out; at that moment a fresh open of the same station is the
    // reference (icecast's burst puts it about 4 s behind the source). Longer
    // rests than a station player would hold are the engine's promise all the same.
    constexpr double Base = 300;
    TTestStreams streams({QStringLiteral("/steps.mp3=steps:300")});
    ASSERT_TRUE(streams.Ready());
    const QString station = streams.Url(QStringLiteral("/steps.mp3"));
    QTemporaryDir dir;
    struct Rest {
        int seconds;
        std::unique_ptr<TMpvEngine> held;
        QString heldWav;
        bool ready = false;
        size_t writtenBefore = 0; // what the engine wrote before its sound was let out
        std::unique_ptr<TMpvEngine> fresh;
        QString freshWav;
    };
    Rest rests[] = {{1, {}, {}, false, 0, {}, {}}, {5, {}, {}, false, 0, {}, {}}, {14, {}, {}, false, 0, {}, {}}};
    const auto engineTo = [&](const QString& name, QString& wav) {
        wav = dir.filePath(name);
        return std::make_unique<TMpvEngine>(SoundTo(wav));
    };
    QElapsedTimer clock;
    clock.start();
    for (Rest& rest : rests) {
        rest.held = engineTo(QStringLiteral("held%1.wav").arg(rest.seconds), rest.heldWav);
        QObject::connect(rest.held.get(), &TEngine::Playing, [&rest] { rest.ready = true; });
        rest.held->Open(station, false);
    }
    for (Rest& rest : rests) {
        ASSERT_TRUE(SpinUntil([&] { return clock.elapsed() >= rest.seconds * 1000; }, 20000));
        // A slow machine may take longer than the shortest rest to open.
        ASSERT_TRUE(SpinUntil([&] { return rest.ready; }, 10000)) << rest.seconds << " s";
        rest.writtenBefore = ReadWav(rest.heldWav).samples.size();
        EXPECT_LT(rest.writtenBefore, 4410u) << "sound came out before it was let out";
        rest.held->StartOutput();
        rest.fresh = engineTo(QStringLiteral("fresh%1.wav").arg(rest.seconds), rest.freshWav);
        rest.fresh->Open(station);
    }
    for (Rest& rest : rests) {
        SCOPED_TRACE(testing::Message() << "rest of " << rest.seconds << " s");
        double held = -1, fresh = -1;
        SpinUntil(
            [&] {
                held = SourceTimeOfFirstSound(ReadWav(rest.heldWav), Base, rest.writtenBefore);
                fresh = SourceTimeOfFirstSound(ReadWav(rest.freshWav), Base);
                return held >= 0 && fresh >= 0;
            },
            10000);
        ASSERT_GE(held, 0);
        ASSERT_GE(fresh, 0);
        std::printf("[ figure ] rest of %d s: first sound at source second %.2f, a fresh open's %.2f: "
                    "%.2f s further behind (goal: <= 0.5)\n",
                    rest.seconds, held, fresh, fresh - held);
        EXPECT_LE(fresh - held, 0.5);
        // Not ahead of what the server had: no sound is skipped that a fresh open would play first.
        EXPECT_GE(fresh - held, -1.5);
    }
}
