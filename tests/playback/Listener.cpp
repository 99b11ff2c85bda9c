#include "playback/Listener.h"

#include "playback/StatusText.h"
#include "support/TestStreams.h"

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
        // A state told again (the playing line once the rate is known) is
        // one state for the listener; the line it brings is kept below.
        if (states.empty() || states.back() != state)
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

double TListener::Tone() const { return TailFrequency(ReadWav(wav), 0.5); }
