// The player against real parts: icecast2 fed by ffmpeg on 127.0.0.1, the
// real engine writing its sound to a WAV file that the tests analyse.
#include "playback/Listener.h"
#include "support/TestStreams.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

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
        listener.player->setURL(streams.Url(QString::fromUtf8(c.mount)));
        ASSERT_TRUE(listener.WaitFor(PlayState::Playing, 10000)) << c.mount;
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
    listener.player->setURL(streams.Url(QStringLiteral("/nothing-here.mp3")));
    ASSERT_TRUE(listener.WaitFor(PlayState::Ready, 10000));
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
        listener.player->setURL(address);
        ASSERT_TRUE(listener.WaitFor(PlayState::Ready, 3000)) << qPrintable(address);
        Spin(300);
        EXPECT_EQ(listener.player->playState(), PlayState::Ready) << qPrintable(address);
        EXPECT_EQ(listener.lastPlayingAt, -1) << qPrintable(address);
    }
}

TEST(Engine, SwitchWhilePlayingChangesTheTone)
{
    TTestStreams streams({QStringLiteral("/a.mp3=mp3:440"), QStringLiteral("/b.mp3=mp3:880")});
    ASSERT_TRUE(streams.Ready());
    TListener listener;
    listener.player->setURL(streams.Url(QStringLiteral("/a.mp3")));
    ASSERT_TRUE(listener.WaitFor(PlayState::Playing, 10000));
    ASSERT_TRUE(listener.WaitForMoreSound(1.0));
    EXPECT_NEAR(listener.Tone(), 440, 5);
    listener.player->setURL(streams.Url(QStringLiteral("/b.mp3")));
    EXPECT_EQ(listener.player->playState(), PlayState::Transitioning);
    ASSERT_TRUE(listener.WaitFor(PlayState::Playing, 10000));
    ASSERT_TRUE(listener.WaitForMoreSound(1.0));
    EXPECT_NEAR(listener.Tone(), 880, 5);
    EXPECT_EQ(listener.lines, (QStringList{kTrying, kPlaying128, kTrying, kPlaying128}));
}

TEST(Engine, StopEndsTheSoundAndEmptiesTheLine)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    TListener listener;
    listener.player->setURL(streams.Url(QStringLiteral("/tone.mp3")));
    ASSERT_TRUE(listener.WaitFor(PlayState::Playing, 10000));
    ASSERT_TRUE(listener.WaitForMoreSound(0.5));
    listener.player->stop();
    EXPECT_EQ(listener.player->playState(), PlayState::Stopped);
    EXPECT_EQ(listener.lines.last(), QString());
    Spin(500);
    const size_t stoppedAt = ReadWav(listener.wav).samples.size();
    ASSERT_GT(stoppedAt, 44100u); // it did play
    Spin(1000);
    EXPECT_EQ(ReadWav(listener.wav).samples.size(), stoppedAt);
    EXPECT_EQ(listener.player->playState(), PlayState::Stopped);
    EXPECT_EQ(listener.player->URL(), streams.Url(QStringLiteral("/tone.mp3")));
}

TEST(Engine, SoundReturnsWithinTwoSecondsOfTheSource)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    // Tries at most a second apart: the listener's schedule waits up to 10 s.
    TListener listener(false, TReconnectTimes{250, 1000, 60000});
    listener.player->setURL(streams.Url(QStringLiteral("/tone.mp3")));
    ASSERT_TRUE(listener.WaitFor(PlayState::Playing, 10000));
    ASSERT_TRUE(listener.WaitForMoreSound(0.5));
    ASSERT_TRUE(streams.Command(QStringLiteral("kill /tone.mp3")));
    ASSERT_TRUE(listener.WaitFor(PlayState::Transitioning, 5000));
    Spin(1500);
    EXPECT_EQ(listener.player->playState(), PlayState::Transitioning); // still trying, not given up
    ASSERT_TRUE(streams.Command(QStringLiteral("add /tone.mp3 mp3 440")));
    const qint64 returnedAt = listener.clock.elapsed();
    ASSERT_TRUE(listener.WaitFor(PlayState::Playing, 4000));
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
    listener.player->setURL(streams.Url(QStringLiteral("/chain.ogg")));
    ASSERT_TRUE(listener.WaitFor(PlayState::Playing, 10000));
    ASSERT_TRUE(listener.WaitForMoreSound(4.5, 20000));
    EXPECT_EQ(listener.states, (std::vector<int>{PlayState::Transitioning, PlayState::Playing}));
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

TEST(Engine, NowPlayingTitleFollowsTheStream)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    // Titles are timed with the audio; written to the file faster than real
    // time, the engine did not pass a new title on within 8 s here.
    TListener listener(true);
    QStringList titles;
    QObject::connect(listener.player.get(), &TPlayer::NowPlayingChange, [&](const QString& t) { titles << t; });
    listener.player->setURL(streams.Url(QStringLiteral("/tone.mp3")));
    ASSERT_TRUE(listener.WaitFor(PlayState::Playing, 10000));
    const QString title = QStringLiteral("Đorđe - Čaša vode");
    ASSERT_TRUE(streams.Command(QStringLiteral("title /tone.mp3 ") + title));
    EXPECT_TRUE(SpinUntil([&] { return listener.player->nowPlaying() == title; }, 12000))
        << qPrintable(titles.join(u'|'));
    EXPECT_TRUE(titles.contains(title));
}

TEST(Engine, StartsHoldingMmsWithoutOpeningIt)
{
    TListener listener;
    EXPECT_EQ(listener.player->URL(), QStringLiteral("mms://"));
    EXPECT_EQ(listener.player->volume(), 50);
    Spin(500);
    EXPECT_EQ(listener.player->playState(), 0);
    EXPECT_TRUE(listener.states.empty());
    EXPECT_FALSE(QFileInfo::exists(listener.wav)); // no sound output was ever opened
}

TEST(Engine, HeldBackOpenIsReadyInSilenceUntilItsSoundIsLetOut)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    QTemporaryDir dir;
    const QString wav = SoundFileIn(dir);
    TMpvEngine engine;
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
