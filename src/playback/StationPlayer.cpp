#include "playback/StationPlayer.h"

#include "playback/StreamAddress.h"

#include <QUrl>

namespace {

// Playlist kinds the engine cannot read, known by their address alone: they
// go to the resolver at once instead of after the engine's failed try.
bool NamesPlaylistEngineCannotRead(const QString& address)
{
    const QString path = QUrl(address.trimmed()).path().toLower();
    for (const char* ending : {".asx", ".wax", ".wvx", ".xspf"})
        if (path.endsWith(QLatin1String(ending)))
            return true;
    return false;
}

} // namespace

TStationPlayer::TStationPlayer(TEngineFactory makeEngine, TReconnectPolicy reconnect, QObject* parent)
    : TPlayer(parent), engine_(makeEngine()), reconnect_(std::move(reconnect))
{
    clock_.start();
    connect(engine_.get(), &TEngine::Opening, this, &TStationPlayer::EngineOpening);
    connect(engine_.get(), &TEngine::Playing, this, &TStationPlayer::EnginePlaying);
    connect(engine_.get(), &TEngine::Ended, this, &TStationPlayer::EngineEnded);
    connect(engine_.get(), &TEngine::Failed, this, &TStationPlayer::EngineFailed);
    connect(engine_.get(), &TEngine::TitleChanged, this, &TPlayer::NowPlayingChange);
    nextTry_.setSingleShot(true);
    connect(&nextTry_, &QTimer::timeout, this, [this] { engine_->Open(engineAddress_); });
    connect(&resolver_, &TPlaylistResolver::Resolved, this, &TStationPlayer::Resolved);
    connect(&resolver_, &TPlaylistResolver::Failed, this, [this] {
        resolving_ = false;
        Report(PlayState::Ready);
    });
}

TStationPlayer::~TStationPlayer() = default;

void TStationPlayer::setURL(const QString& url)
{
    url_ = url;
    Quiet();
    if (IsPlayableStreamAddress(url) && NamesPlaylistEngineCannotRead(url)) {
        Resolve(false);
        engine_->Stop(); // the station before stops now
        Report(PlayState::Transitioning);
        return;
    }
    Play(url, false);
}

void TStationPlayer::Quiet()
{
    nextTry_.stop();
    reconnect_.Reset();
    resolver_.Cancel();
    resolving_ = false;
}

void TStationPlayer::Resolve(bool engineFailedOnIt)
{
    resolving_ = true;
    engineFailedOnIt_ = engineFailedOnIt;
    resolver_.Resolve(url_);
}

void TStationPlayer::Resolved(const QString& streamAddress)
{
    resolving_ = false;
    // An address that is no playlist resolves to itself: the engine has
    // either tried it already or gets it now.
    const bool same = streamAddress.trimmed() == url_.trimmed();
    if (!IsPlayableStreamAddress(streamAddress) || (same && engineFailedOnIt_)) {
        Report(PlayState::Ready);
        return;
    }
    Play(streamAddress, true);
}

void TStationPlayer::Play(const QString& engineAddress, bool fromPlaylist)
{
    fromPlaylist_ = fromPlaylist;
    engineAddress_ = engineAddress;
    engine_->Open(engineAddress);
}

void TStationPlayer::EngineOpening()
{
    // Each try repeats "trying to open": say it once.
    if (state_ != PlayState::Transitioning)
        Report(PlayState::Transitioning);
}

void TStationPlayer::EnginePlaying()
{
    reconnect_.Played(clock_.elapsed());
    Report(PlayState::Playing);
}

void TStationPlayer::EngineEnded(TEngineEnd how)
{
    if (how == TEngineEnd::Dropped) {
        TryAgainLater();
        return;
    }
    // An item of known length played out: nothing to come back to.
    reconnect_.Reset();
    Report(PlayState::MediaEnded);
}

void TStationPlayer::EngineFailed(TEngineFailure why)
{
    if (reconnect_.Retrying()) {
        TryAgainLater();
        return;
    }
    if (why == TEngineFailure::Unrecognized && !fromPlaylist_) {
        // Not a stream the engine reads: perhaps a playlist it does not.
        Resolve(true);
        return;
    }
    Report(PlayState::Ready);
}

void TStationPlayer::TryAgainLater()
{
    const TReconnectStep step = reconnect_.Dropped(clock_.elapsed());
    if (step.giveUp) {
        Report(PlayState::Ready);
        return;
    }
    if (state_ != PlayState::Transitioning)
        Report(PlayState::Transitioning);
    nextTry_.start(step.delayMs);
}

void TStationPlayer::Report(int state)
{
    state_ = state;
    emit StatusChange();
}

void TStationPlayer::setBufferingTime(int milliseconds)
{
    bufferingTime_ = milliseconds;
    engine_->SetBufferingTime(milliseconds);
}

int TStationPlayer::bitRate() const { return engine_->BitRate(); }

void TStationPlayer::stop()
{
    Quiet();
    engine_->Stop();
    Report(PlayState::Stopped);
}

void TStationPlayer::close()
{
    Quiet();
    engine_->Close();
    Report(PlayState::Stopped);
}

void TStationPlayer::setVolume(int volume)
{
    volume_ = qBound(0, volume, 100);
    engine_->SetVolume(volume_);
}

QString TStationPlayer::nowPlaying() const { return engine_->Title(); }
