// A live HLS station as stations serve one: ffmpeg writing a rolling window
// of one-second segments (the oldest deleted as new ones come) into a folder
// the test HTTP server serves, played through the station player and the
// real engine. It must play on from start to end: no failure, no drop, no
// retry, and sound at the source's pace. KAVORA_HLS_SECONDS sets how long
// (45 s by default); bench/bench_hls_sanitized runs it for 10 minutes under
// the sanitized build, where any fault of our code ends the run with a report.
#include "playback/Listener.h"
#include "support/ChildProcess.h"
#include "support/TestStreams.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

int Seconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("KAVORA_HLS_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 45;
}

// Seconds of sound in the WAV file the listener writes.
double SoundSeconds(const QString& wav)
{
    const qint64 rate = SoundByteRate(wav);
    return rate > 0 ? double(QFile(wav).size()) / double(rate) : 0;
}

} // namespace

TEST(HlsStation, ARollingStationPlaysOnWithoutAFault)
{
    TSite site;
    ASSERT_TRUE(site.http.Started());
    ASSERT_TRUE(QDir(site.root.path()).mkpath(QStringLiteral("live")));
    const QString playlist = site.File(QStringLiteral("live/index.m3u8"));
    TChildProcess source;
    ASSERT_TRUE(source.Start(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-hide_banner"),
                              QStringLiteral("-loglevel"),
                              QStringLiteral("error"),
                              QStringLiteral("-nostdin"),
                              QStringLiteral("-re"),
                              QStringLiteral("-f"),
                              QStringLiteral("lavfi"),
                              QStringLiteral("-i"),
                              QStringLiteral("sine=frequency=440:sample_rate=44100"),
                              QStringLiteral("-ac"),
                              QStringLiteral("2"),
                              QStringLiteral("-c:a"),
                              QStringLiteral("aac"),
                              QStringLiteral("-b:a"),
                              QStringLiteral("64k"),
                              QStringLiteral("-f"),
                              QStringLiteral("hls"),
                              QStringLiteral("-hls_time"),
                              QStringLiteral("1"),
                              QStringLiteral("-hls_list_size"),
                              QStringLiteral("4"),
                              QStringLiteral("-hls_flags"),
                              QStringLiteral("delete_segments"),
                              playlist}));
    // A station on air: its window of segments full.
    ASSERT_TRUE(SpinUntil(
        [&] {
            QFile file(playlist);
            return file.open(QIODevice::ReadOnly) && file.readAll().count("#EXTINF") >= 4;
        },
        20000));

    TListener listener;
    const int seconds = Seconds();
    listener.player->Play({QString(), site.http.Url(QStringLiteral("live/index.m3u8"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 15000));
    ASSERT_TRUE(listener.WaitForMoreSound(1.0, 10000));
    const double soundAtStart = SoundSeconds(listener.wav);
    QElapsedTimer clock;
    clock.start();
    // On air for the whole run, unless it fails, drops or the source dies.
    const bool left = SpinUntil(
        [&] { return listener.player->Status().state != TPlayState::Playing || !source.Running(); }, seconds * 1000);
    const double played = SoundSeconds(listener.wav) - soundAtStart;
    const double took = double(clock.elapsed()) / 1000;
    std::printf("[ figure ] HLS station: %.0f s of sound in %.0f s\n", played, took);
    EXPECT_FALSE(left) << "state " << int(listener.player->Status().state) << ", source running " << source.Running();
    EXPECT_EQ(listener.states, (std::vector<TPlayState>{TPlayState::Transitioning, TPlayState::Playing}));
    // The sound keeps the source's pace (written to a file, it may run a
    // window of segments ahead, never behind).
    EXPECT_GT(played, took - 4);
    EXPECT_LT(played, took + 8);
    EXPECT_NEAR(listener.Tone(), 440, 5);
}
