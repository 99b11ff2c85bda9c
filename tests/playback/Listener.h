#pragma once
#include "playback/engine/MpvEngine.h"
#include "playback/StationPlayer.h"
#include "support/TestServer.h"
#include "support/TestStreams.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// A WAV file in `dir` for an engine's sound.
QString SoundFileIn(const QTemporaryDir& dir);
// Engine options: the sound to the WAV file `wav` (faster than real time),
// or nowhere at its own pace.
TMpvOptions SoundTo(const QString& wav, TMpvOptions options = {});
TMpvOptions SoundNowhere(TMpvOptions options = {});
// The WAV file's bytes per second of sound; 0 while it has no header yet.
qint64 SoundByteRate(const QString& wav);
// Runs the event loop until the WAV file at `wav` holds `seconds` more of
// sound than when it was called; false when not within timeoutMs.
bool WaitForMoreSound(const QString& wav, double seconds, int timeoutMs = 10000);

// A station player over the real engine, its sound in a WAV file, and every
// state it reported with the status line it made for the station "Tone".
struct TListener {
    // realTime: sound to nowhere at its own pace instead of to the WAV
    // file, which the engine writes faster than real time (titles are timed
    // with the sound). wav: where the sound goes, by default a file in a
    // folder of the listener's own.
    explicit TListener(bool realTime = false, TReconnectPolicy reconnect = {}, TMpvOptions engine = {},
                       QString wav = {});

    bool WaitFor(TPlayState state, int timeoutMs);
    // Runs the event loop until `seconds` more of sound have been written
    // to the WAV file than when it was called (a live stream: a file may be
    // written whole already); false when not within timeoutMs.
    bool WaitForMoreSound(double seconds, int timeoutMs = 10000) const;
    // The tone of the last half second written.
    double Tone() const;

    QTemporaryDir dir;
    QString wav;
    std::unique_ptr<TStationPlayer> player;
    std::vector<TPlayState> states;
    QStringList lines;
    QElapsedTimer clock;
    qint64 lastPlayingAt = -1;
};

// A folder of files served by the test HTTP server.
struct TSite {
    QTemporaryDir root;
    THttpTestServer http{root.path()};
    QString File(const QString& name) const { return root.filePath(name); }
};

// For a stepping tone (streams.py "steps": base + 40 Hz per whole second of
// the source's clock): the source's time, in seconds, of the first sound
// written from sample `from` on; negative when it cannot be told (no step
// heard yet, or no clean tone).
double SourceTimeOfFirstSound(const TWavSound& sound, double baseHz, size_t from = 0);
