#include "playback/StationPlayer.h"

#include "playlists/StreamAddress.h"
#include "playlists/PlaylistFormats.h"

TStationPlayer::TStationPlayer(TEngineFactory makeEngine, TReconnectPolicy reconnect, QObject* parent)
    : TPlayer(parent), makeEngine_(std::move(makeEngine)), engine_(makeEngine_()), reconnect_(std::move(reconnect))
{
    clock_.start();
    Attach(engine_.get());
    nextTry_.setSingleShot(true);
    connect(&nextTry_, &QTimer::timeout, this, [this] { engine_->Open(engineAddress_); });
    connect(&resolver_, &TPlaylistResolver::Resolved, this, &TStationPlayer::Resolved);
    connect(&resolver_, &TPlaylistResolver::Failed, this, [this] {
        resolving_ = false;
        Report(PlayState::Ready);
    });
}

TStationPlayer::~TStationPlayer() = default;

// The engines swap roles at a handover: each one's events go to the handlers
// of the role it has at the time they come.
void TStationPlayer::Attach(TEngine* engine)
{
    const auto current = [this, engine] { return engine == engine_.get(); };
    const auto next = [this, engine] { return engine == next_.get() && !nextUrl_.isEmpty(); };
    connect(engine, &TEngine::Opening, this, [=, this] {
        if (current())
            EngineOpening();
    });
    connect(engine, &TEngine::Playing, this, [=, this] {
        if (current())
            EnginePlaying();
        else if (next())
            NextPlaying();
    });
    connect(engine, &TEngine::Ended, this, [=, this](TEngineEnd how) {
        if (current())
            EngineEnded(how);
        else if (next())
            NextLost(TEngineFailure::CannotOpen);
    });
    connect(engine, &TEngine::Failed, this, [=, this](TEngineFailure why) {
        if (current())
            EngineFailed(why);
        else if (next())
            NextLost(why);
    });
    connect(engine, &TEngine::TitleChanged, this, [=, this](const QString& title) {
        if (current())
            emit NowPlayingChange(title);
    });
}

namespace {
bool EngineOpensItself(const QString& url) { return IsPlayableStreamAddress(url) && !NamesFormatEngineCannotRead(url); }
} // namespace

void TStationPlayer::setURL(const QString& url)
{
    url_ = url;
    Quiet();
    if (EngineOpensItself(url) && (url == nextUrl_ || sounding_)) {
        // Opened ahead, or a switch: what sounds now goes on until the new
        // station has sound, and nothing sounds twice.
        const bool sounding = sounding_;
        fromPlaylist_ = false;
        engineAddress_ = url;
        Report(PlayState::Transitioning);
        if (url == nextUrl_)
            nextAsked_ = true;
        else
            OpenNext(url, true);
        if (nextUrl_ == url && (nextReady_ || !sounding))
            Handover();
        return;
    }
    DropNext();
    if (IsPlayableStreamAddress(url) && NamesFormatEngineCannotRead(url)) {
        Resolve(false);
        Silence(); // the station before stops now
        Report(PlayState::Transitioning);
        return;
    }
    Play(url, false);
}

void TStationPlayer::HeadStart(const QString& url)
{
    if (nextAsked_ || url == nextUrl_)
        return; // a switch is under way, or it is open already
    if (!EngineOpensItself(url) || (url == url_ && (sounding_ || state_ == PlayState::Transitioning))) {
        DropNext();
        return;
    }
    OpenNext(url, false);
}

void TStationPlayer::DropHeadStart()
{
    if (!nextAsked_)
        DropNext();
}

void TStationPlayer::OpenNext(const QString& url, bool asked)
{
    if (!next_) {
        next_ = makeEngine_();
        Attach(next_.get());
        next_->SetBufferingTime(bufferingTime_);
        next_->SetVolume(volume_);
    }
    nextUrl_ = url;
    nextReady_ = false;
    nextAsked_ = asked;
    next_->Open(url, false); // may fail from inside the call
}

void TStationPlayer::DropNext()
{
    if (!nextUrl_.isEmpty())
        next_->Stop();
    nextUrl_.clear();
    nextReady_ = nextAsked_ = false;
}

void TStationPlayer::NextPlaying()
{
    nextReady_ = true;
    if (nextAsked_)
        Handover();
}

void TStationPlayer::NextLost(TEngineFailure why)
{
    const bool asked = nextAsked_;
    DropNext();
    if (!asked)
        return; // opened ahead for nothing: nobody is told
    // The station asked for cannot be opened so: the one before stops now.
    Silence();
    if (why == TEngineFailure::Unrecognized) {
        Resolve(true); // perhaps a playlist the engine does not read
        return;
    }
    Report(PlayState::Ready);
}

void TStationPlayer::Handover()
{
    const bool ready = nextReady_;
    engine_->Stop();
    std::swap(engine_, next_);
    nextUrl_.clear();
    nextReady_ = nextAsked_ = false;
    sounding_ = false;
    engine_->StartOutput();
    emit NowPlayingChange(engine_->Title());
    if (ready)
        EnginePlaying(); // its sound was waiting: it is out now
}

void TStationPlayer::Silence()
{
    engine_->Stop();
    sounding_ = false;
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
    sounding_ = false;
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
    sounding_ = true;
    reconnect_.Played(clock_.elapsed());
    Report(PlayState::Playing);
}

void TStationPlayer::EngineEnded(TEngineEnd how)
{
    sounding_ = false;
    if (nextAsked_)
        return; // the station asked for is on its way: this one is not brought back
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
    sounding_ = false;
    if (nextAsked_)
        return;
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
    for (TEngine* engine : {engine_.get(), next_.get()})
        if (engine)
            engine->SetBufferingTime(milliseconds);
}

int TStationPlayer::bitRate() const { return engine_->BitRate(); }

void TStationPlayer::stop()
{
    Quiet();
    DropNext();
    Silence();
    Report(PlayState::Stopped);
}

void TStationPlayer::close()
{
    Quiet();
    DropNext();
    if (next_)
        next_->Close();
    engine_->Close();
    sounding_ = false;
    Report(PlayState::Stopped);
}

void TStationPlayer::setVolume(int volume)
{
    volume_ = qBound(0, volume, 100);
    for (TEngine* engine : {engine_.get(), next_.get()})
        if (engine)
            engine->SetVolume(volume_);
}

QString TStationPlayer::nowPlaying() const { return engine_->Title(); }
