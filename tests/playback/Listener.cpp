/*
 * Plays a station through the real engine and records what a listener would notice. The
 * constructor sends the sound to a WAV file or nowhere, and each status the player then reports
 * adds to the recorded states and lines. How much sound there is and its tone are read from the
 * WAV file itself, not asked of the player, so sound sent nowhere cannot be measured.
 */
#include "playback/Listener.h"

#include "window/StatusText.h"
#include "support/TestStreams.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

QString SoundFileIn(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("out.wav")); }

TMpvOptions SoundTo(const QString& wav, TMpvOptions options)
{
    options.output = TSoundOutput::File;
    options.soundFile = wav;
    return options;
}

TMpvOptions SoundNowhere(TMpvOptions options)
{
    options.output = TSoundOutput::Nowhere;
    return options;
}

TListener::TListener(bool realTime, TReconnectPolicy reconnect, TMpvOptions engine, QString wavPath)
{
    wav = wavPath.isEmpty() ? dir.filePath(QStringLiteral("out.wav")) : wavPath;
    player = std::make_unique<TStationPlayer>(MpvEngines(realTime ? SoundNowhere(engine) : SoundTo(wav, engine)),
                                              std::move(reconnect));
    player->setBufferingTime(1000);
    clock.start();
    QObject::connect(player.get(), &TPlayer::StatusChange, [this](const TPlayerStatus& status) {
        const TPlayState state = status.state;
        // A state told again (the playing line once the rate is known) is
        // one state for the listener; the line it brings is kept below.
        if (states.empty() || states.back() != state)
            states.push_back(state);
        // Repeated reports count here: this is the latest one, in milliseconds since the listener
        // was made.
        if (state == TPlayState::Playing)
            lastPlayingAt = clock.elapsed();
        TPlayerStatus named = status;
        named.stationName = QStringLiteral("Tone");
        if (const auto line = StatusTextFor(named))
            lines << *line;
    });
}

bool TListener::WaitFor(TPlayState state, int timeoutMs)
{
    return SpinUntil([&] { return player->Status().state == state; }, timeoutMs);
}

qint64 SoundByteRate(const QString& wav)
{
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(64);
    const qsizetype fmt = head.indexOf("fmt ");
    if (!head.startsWith("RIFF") || fmt < 0 || fmt + 20 > head.size())
        return 0;
    auto byte = [&](qsizetype at) { return qint64(quint8(head[at])); };
    // The byte rate follows the chunk's name (4 bytes), size (4), format (2), channels (2) and
    // sample rate (4), lowest byte first. 16-bit stereo at 44100 Hz gives 176400.
    const qsizetype at = fmt + 16;
    return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
}

bool WaitForMoreSound(const QString& wav, double seconds, int timeoutMs)
{
    const qint64 before = QFileInfo(wav).size();
    return SpinUntil(
        [&] {
            // Read anew at each look: the header may not be written yet at the first.
            const qint64 rate = SoundByteRate(wav);
            return rate > 0 && QFileInfo(wav).size() - before >= qint64(seconds * double(rate));
        },
        timeoutMs);
}

bool TListener::WaitForMoreSound(double seconds, int timeoutMs) const
{
    // Without the leading colons the member would hide the free function.
    return ::WaitForMoreSound(wav, seconds, timeoutMs);
}

double TListener::Tone() const { return TailFrequency(ReadWav(wav), 0.5); }

double SourceTimeOfFirstSound(const TWavSound& sound, double baseHz, size_t from)
{
    if (sound.sampleRate <= 0)
        return -1;
    size_t first = from;
    while (first < sound.samples.size() && std::fabs(sound.samples[first]) < 0.01f)
        ++first;
    // 50 ms windows 10 ms apart: the step of each, when its tone is clean.
    const size_t window = size_t(sound.sampleRate / 20), hop = size_t(sound.sampleRate / 100);
    const auto stepAt = [&](size_t at) {
        const double f = ToneFrequency(sound, at, window);
        // With a base of 400 Hz, 523 Hz is step 3 (520 Hz, 3 Hz off). 540 Hz is 20 Hz from the
        // nearest step, as when a window straddles two tones, and is skipped.
        const double step = std::round((f - baseHz) / 40);
        return f > 0 && step >= 0 && std::fabs(f - (baseHz + 40 * step)) < 8 ? int(step) : -1;
    };
    // If the sound starts in step 3 and step 4 is first heard 0.3 s later, the result is 4 - 0.3 =
    // 3.7 s.
    int firstStep = -1;
    for (size_t at = first; at + window <= sound.samples.size(); at += hop) {
        const int step = stepAt(at);
        if (step < 0)
            continue;
        if (firstStep < 0)
            firstStep = step;
        else if (step != firstStep)
            // The first window wholly past the step begins at it (within a hop).
            return step - double(at - first) / sound.sampleRate;
    }
    return -1;
}
