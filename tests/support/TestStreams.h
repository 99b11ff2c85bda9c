#pragma once
#include "support/ChildProcess.h"
#include "support/Wait.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// tests/harness/streams.py: icecast2 on 127.0.0.1 with ffmpeg sources, all
// ended with this object. Waiting on it keeps the event loop running, so
// the player's timers and events go on meanwhile.
class TTestStreams {
public:
    // sources: "MOUNT=CODEC:FREQ[,FREQ...][:SECONDS]", as streams.py takes them.
    explicit TTestStreams(const QStringList& sources);
    ~TTestStreams();
    TTestStreams(const TTestStreams&) = delete;
    TTestStreams& operator=(const TTestStreams&) = delete;

    bool Ready() const { return ready_; }
    QString Url(const QString& mount) const;
    // One command line of streams.py ("kill /a.mp3"); true on its OK.
    bool Command(const QString& line, int timeoutMs = 15000);

private:
    // Closing its input ends streams.py, which ends what it started.
    TChildProcess process_{TChildProcess::TEnding::CloseInput, 10000};
    int port_ = 0;
    bool ready_ = false;
};

// Writes a stereo tone at `frequency` Hz lasting `seconds` to `path` with
// ffmpeg, `codec` being ffmpeg's output options ({"-c:a", "libmp3lame",
// "-b:a", "128k"}; none for a WAV file); true when it was written.
bool EncodeTone(const QString& path, int frequency, double seconds, const QStringList& codec = {});
// ffmpeg's options for MP3 at `kbps` kbit/s, for EncodeTone.
QStringList Mp3At(int kbps);

// Sound the engine wrote as a WAV file: the first channel, as -1..1.
struct TWavSound {
    int sampleRate = 0;
    std::vector<float> samples;
};
TWavSound ReadWav(const QString& path);

// The frequency of a plain tone, from its rising zero crossings; 0 when
// there is too little sound or only silence.
double ToneFrequency(const TWavSound& sound, size_t first, size_t count);
// The same over the last `seconds` of the sound.
double TailFrequency(const TWavSound& sound, double seconds);
