#include "playback/StationPlayer.h"

#include "playback/MpvPlayer.h"
#include "playback/StreamAddress.h"
#include "playlists/PlaylistFormats.h"

#include <utility>

TStationPlayer::TStationPlayer(TMpvPlayer* engine, TReconnectTimes times, QObject* parent)
    : TPlayer(parent), engine_(engine), reconnect_(*engine, times)
{
    engine_->setParent(this);
    // The reconnect policy hears each engine state before this player does.
    connect(engine_, &TPlayer::StatusChange, this, &TStationPlayer::EngineStatusChange);
    connect(engine_, &TPlayer::NowPlayingChange, this, &TPlayer::NowPlayingChange);
    connect(&reconnect_, &TReconnect::GaveUp, this, [this] {
        gaveUp_ = true;
        Report(PlayState::Ready);
    });
    connect(&resolver_, &TPlaylistResolver::Resolved, this, &TStationPlayer::Resolved);
    connect(&resolver_, &TPlaylistResolver::Failed, this, [this] {
        resolving_ = false;
        Report(PlayState::Ready);
    });
}

void TStationPlayer::setURL(const QString& url)
{
    url_ = url;
    resolver_.Cancel();
    resolving_ = false;
    if (IsPlayableStreamAddress(url) && NamesFormatEngineCannotRead(url)) {
        reconnect_.Cancel();
        Resolve(false);
        engine_->stop(); // the station before stops now
        Report(PlayState::Transitioning);
        return;
    }
    Play(url, false);
}

void TStationPlayer::Resolve(bool engineFailedOnIt)
{
    resolving_ = true;
    engineFailedOnIt_ = engineFailedOnIt;
    resolver_.Resolve(url_);
}

void TStationPlayer::Play(const QString& engineAddress, bool fromPlaylist)
{
    fromPlaylist_ = fromPlaylist;
    reconnect_.Watch(engineAddress);
    engine_->setURL(engineAddress);
}

void TStationPlayer::EngineStatusChange()
{
    // The engine's failure that ended the retries is already told.
    if (std::exchange(gaveUp_, false) || resolving_)
        return;
    const int state = engine_->playState();
    if (reconnect_.Retrying()) {
        // Each try repeats "trying to open": say it once.
        if (state_ != PlayState::Transitioning)
            Report(PlayState::Transitioning);
        return;
    }
    if (state == PlayState::Ready && engine_->FailedUnrecognized() && !fromPlaylist_) {
        // Not a stream the engine reads: perhaps a playlist it does not.
        Resolve(true);
        return;
    }
    Report(state);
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

void TStationPlayer::Report(int state)
{
    state_ = state;
    emit StatusChange();
}

void TStationPlayer::setBufferingTime(int milliseconds) { engine_->setBufferingTime(milliseconds); }
int TStationPlayer::bufferingTime() const { return engine_->bufferingTime(); }
int TStationPlayer::bitRate() const { return engine_->bitRate(); }

void TStationPlayer::stop()
{
    reconnect_.Cancel();
    resolver_.Cancel();
    resolving_ = false;
    engine_->stop();
}

void TStationPlayer::close()
{
    reconnect_.Cancel();
    resolver_.Cancel();
    resolving_ = false;
    engine_->close();
}

void TStationPlayer::setVolume(int volume) { engine_->setVolume(volume); }
int TStationPlayer::volume() const { return engine_->volume(); }
QString TStationPlayer::nowPlaying() const { return engine_->nowPlaying(); }
