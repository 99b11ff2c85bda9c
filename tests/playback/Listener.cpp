#include "playback/Listener.h"

#include "playback/StatusText.h"
#include "support/TestStreams.h"

#include <QFile>
#include <QFileInfo>

QString SoundFileIn(const QTemporaryDir& dir)
{
    const QString wav = dir.filePath(QStringLiteral("out.wav"));
    qputenv("KAVORA_MPV_AO_FILE", wav.toUtf8());
    return wav;
}

TListener::TListener(bool realTime, TReconnectPolicy reconnect, TMpvOptions engine, QString wavPath)
{
    wav = wavPath.isEmpty() ? dir.filePath(QStringLiteral("out.wav")) : wavPath;
    qputenv("KAVORA_MPV_AO_FILE", realTime ? QByteArray() : wav.toUtf8());
    qputenv("KAVORA_MPV_AO", "null");
    player = std::make_unique<TStationPlayer>(MpvEngines(engine), std::move(reconnect));
    player->setBufferingTime(1000);
    clock.start();
    QObject::connect(player.get(), &TPlayer::StatusChange, [this] {
        const int state = player->playState();
        states.push_back(state);
        if (state == PlayState::Playing)
            lastPlayingAt = clock.elapsed();
        if (const auto line = StatusTextFor(state, QStringLiteral("Tone"), player->bitRate()))
            lines << *line;
    });
}

bool TListener::WaitFor(int state, int timeoutMs)
{
    return SpinUntil([&] { return player->playState() == state; }, timeoutMs);
}

namespace {

// The WAV header's bytes per second of sound; 0 while there is no header yet.
qint64 ByteRate(const QString& wav)
{
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(64);
    const qsizetype fmt = head.indexOf("fmt ");
    if (!head.startsWith("RIFF") || fmt < 0 || fmt + 20 > head.size())
        return 0;
    auto byte = [&](qsizetype at) { return qint64(quint8(head[at])); };
    const qsizetype at = fmt + 16;
    return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
}

} // namespace

bool WaitForMoreSound(const QString& wav, double seconds, int timeoutMs)
{
    const qint64 before = QFileInfo(wav).size();
    return SpinUntil(
        [&] {
            const qint64 rate = ByteRate(wav);
            return rate > 0 && QFileInfo(wav).size() - before >= qint64(seconds * double(rate));
        },
        timeoutMs);
}

bool TListener::WaitForMoreSound(double seconds, int timeoutMs) const
{
    return ::WaitForMoreSound(wav, seconds, timeoutMs);
}

double TListener::Tone() const { return TailFrequency(ReadWav(wav), 0.5); }
