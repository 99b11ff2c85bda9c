#include "playback/StationPlayer.h"

#include "playlists/PlaylistFormats.h"
#include "playlists/StreamAddress.h"

int StateOf(TStationPhase phase)
{
    switch (phase) {
    case TStationPhase::Fresh:
        return 0;
    case TStationPhase::Stopped:
        return PlayState::Stopped;
    case TStationPhase::Playing:
        return PlayState::Playing;
    case TStationPhase::Ended:
        return PlayState::MediaEnded;
    case TStationPhase::Failed:
        return PlayState::Ready;
    case TStationPhase::Resolving:
    case TStationPhase::ResolvingRefused:
    case TStationPhase::OpeningStation:
    case TStationPhase::OpeningEntry:
    case TStationPhase::WaitingToRetry:
    case TStationPhase::Retrying:
        return PlayState::Transitioning;
    }
    return 0;
}

TStationPlayer::TStationPlayer(TEngineFactory makeEngine, TReconnectPolicy reconnect, TResolverTimes resolver,
                               QObject* parent)
    : TPlayer(parent), switch_(std::move(makeEngine)), reconnect_(std::move(reconnect)), resolver_(resolver)
{
    clock_.start();
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] {
        Enter(TStationPhase::Retrying);
        switch_.Open(engineAddress_);
    });
    connect(&switch_, &TEngineSwitch::Playing, this, &TStationPlayer::EnginePlaying);
    connect(&switch_, &TEngineSwitch::BitRateChanged, this, &TStationPlayer::EngineBitRateChanged);
    connect(&switch_, &TEngineSwitch::Ended, this, &TStationPlayer::EngineEnded);
    connect(&switch_, &TEngineSwitch::Failed, this, &TStationPlayer::EngineFailed);
    connect(&switch_, &TEngineSwitch::TitleChanged, this, &TPlayer::NowPlayingChange);
    connect(&resolver_, &TPlaylistResolver::Resolved, this, &TStationPlayer::Resolved);
    connect(&resolver_, &TPlaylistResolver::Failed, this, [this] { Enter(TStationPhase::Failed); });
}

TStationPlayer::~TStationPlayer() = default;

void TStationPlayer::setURL(const QString& url)
{
    const bool playable = IsPlayableStreamAddress(url);
    const bool forResolver = playable && NamesPlaylistFormat(url);
    const bool sounding = phase_ == TStationPhase::Playing;
    url_ = url;
    Quiet();
    if (forResolver) {
        // The station before stops now: nothing can be opened ahead of the playlist.
        switch_.Stop();
        Announce(TStationPhase::Resolving);
        resolver_.Resolve(url);
        return;
    }
    engineAddress_ = url;
    Announce(TStationPhase::OpeningStation);
    if (playable)
        switch_.Ask(url, sounding);
    else
        switch_.Open(url); // the engine refuses it and says so
}

void TStationPlayer::HeadStart(const QString& url)
{
    const bool engineOpensIt = IsPlayableStreamAddress(url) && !NamesPlaylistFormat(url);
    const int state = playState();
    const bool underWay = url == url_ && (state == PlayState::Playing || state == PlayState::Transitioning);
    if (!engineOpensIt || underWay)
        switch_.DropAhead();
    else
        switch_.OpenAhead(url);
}

void TStationPlayer::DropHeadStart() { switch_.DropAhead(); }

void TStationPlayer::EnginePlaying()
{
    switch (phase_) {
    case TStationPhase::OpeningStation:
    case TStationPhase::OpeningEntry:
    case TStationPhase::Retrying:
        reconnect_.Played(clock_.elapsed());
        Enter(TStationPhase::Playing);
        return;
    default:
        return; // the engine was stopped: it says nothing more
    }
}

void TStationPlayer::EngineBitRateChanged()
{
    // The window's playing line waits for a known rate and follows the
    // engine's when it moves (a chained stream's links, a VBR stream): the
    // engine reports a change only when it is more than a waver.
    if (phase_ == TStationPhase::Playing && bitRate() != announcedRate_)
        Announce(TStationPhase::Playing);
}

void TStationPlayer::EngineEnded(TEngineEnd how)
{
    switch (phase_) {
    case TStationPhase::Playing:
    case TStationPhase::Retrying:
        if (how == TEngineEnd::Dropped) {
            TryAgainLater();
            return;
        }
        // An item of known length played out: nothing to come back to.
        reconnect_.Reset();
        Enter(TStationPhase::Ended);
        return;
    case TStationPhase::OpeningStation:
    case TStationPhase::OpeningEntry:
        EngineFailed(TEngineFailure::CannotOpen); // over before it sounded
        return;
    default:
        return;
    }
}

void TStationPlayer::EngineFailed(TEngineFailure why)
{
    switch (phase_) {
    case TStationPhase::Retrying:
        TryAgainLater();
        return;
    case TStationPhase::OpeningStation:
        if (why == TEngineFailure::Unrecognized) {
            // Not a stream the engine reads: perhaps a playlist it does not.
            Enter(TStationPhase::ResolvingRefused);
            resolver_.Resolve(url_);
            return;
        }
        Enter(TStationPhase::Failed);
        return;
    case TStationPhase::OpeningEntry:
        if (why == TEngineFailure::NoAudioOutput) {
            Enter(TStationPhase::Failed); // no other entry could sound either
            return;
        }
        Enter(TStationPhase::Resolving);
        resolver_.Next();
        return;
    case TStationPhase::Playing:
        Enter(TStationPhase::Failed);
        return;
    default:
        return;
    }
}

void TStationPlayer::Resolved(const QString& streamAddress)
{
    // An address that is no playlist resolves to itself: after the engine
    // refused it, there is nothing else to try there.
    const bool refusedAlready = phase_ == TStationPhase::ResolvingRefused && streamAddress.trimmed() == url_.trimmed();
    if (!IsPlayableStreamAddress(streamAddress) || refusedAlready) {
        Enter(TStationPhase::Resolving);
        resolver_.Next();
        return;
    }
    Enter(TStationPhase::OpeningEntry);
    engineAddress_ = streamAddress;
    switch_.Open(streamAddress);
}

void TStationPlayer::TryAgainLater()
{
    const TReconnectStep step = reconnect_.Dropped(clock_.elapsed());
    if (step.giveUp) {
        Enter(TStationPhase::Failed);
        return;
    }
    Enter(TStationPhase::WaitingToRetry);
    retry_.start(step.delayMs);
}

void TStationPlayer::Quiet()
{
    retry_.stop();
    reconnect_.Reset();
    resolver_.Cancel();
}

void TStationPlayer::Enter(TStationPhase phase)
{
    const int before = playState();
    phase_ = phase;
    if (playState() != before)
        Announced();
}

void TStationPlayer::Announce(TStationPhase phase)
{
    phase_ = phase;
    Announced();
}

void TStationPlayer::Announced()
{
    announcedRate_ = bitRate();
    emit StatusChange();
}

void TStationPlayer::setBufferingTime(int milliseconds)
{
    bufferingTime_ = milliseconds;
    switch_.SetBufferingTime(milliseconds);
}

void TStationPlayer::stop()
{
    Quiet();
    switch_.Stop();
    Announce(TStationPhase::Stopped);
}

void TStationPlayer::close()
{
    Quiet();
    switch_.Close();
    Announce(TStationPhase::Stopped);
}

void TStationPlayer::setVolume(int volume)
{
    volume_ = qBound(0, volume, 100);
    switch_.SetVolume(volume_);
}
