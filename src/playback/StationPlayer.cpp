#include "playback/StationPlayer.h"

#include "playlists/PlaylistFormats.h"
#include "playlists/StreamAddress.h"

TPlayState StateOf(TStationPhase phase)
{
    switch (phase) {
    case TStationPhase::Fresh:
        return TPlayState::Fresh;
    case TStationPhase::Stopped:
        return TPlayState::Stopped;
    case TStationPhase::Playing:
        return TPlayState::Playing;
    case TStationPhase::Ended:
        return TPlayState::MediaEnded;
    case TStationPhase::Failed:
        return TPlayState::Ready;
    case TStationPhase::Resolving:
    case TStationPhase::ResolvingRefused:
    case TStationPhase::OpeningStation:
    case TStationPhase::OpeningEntry:
    case TStationPhase::WaitingToRetry:
    case TStationPhase::Retrying:
        return TPlayState::Transitioning;
    }
    return TPlayState::Fresh;
}

TStationPlayer::TStationPlayer(TEngineFactory makeEngine, TReconnectPolicy reconnect, TResolverTimes resolver,
                               QObject* parent, TStallWatch stall)
    : TPlayer(parent), switch_(std::move(makeEngine)), reconnect_(std::move(reconnect)), resolver_(resolver),
      stall_(std::move(stall))
{
    clock_.start();
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] {
        Enter(TStationPhase::Retrying);
        stall_.TryStarted(clock_.elapsed());
        FollowStallWatch();
        switch_.Open(engineAddress_);
    });
    stallTick_.setInterval(stall_.TickMs());
    connect(&stallTick_, &QTimer::timeout, this, &TStationPlayer::StallTick);
    connect(&switch_, &TEngine::Intake, this, &TStationPlayer::EngineIntake);
    connect(&switch_, &TEngine::Playing, this, &TStationPlayer::EnginePlaying);
    connect(&switch_, &TEngine::BitRateChanged, this, &TStationPlayer::EngineBitRateChanged);
    connect(&switch_, &TEngine::Ended, this, &TStationPlayer::EngineEnded);
    connect(&switch_, &TEngine::Failed, this, &TStationPlayer::EngineFailed);
    connect(&switch_, &TEngine::TitleChanged, this, &TStationPlayer::EngineTitleChanged);
    connect(&resolver_, &TPlaylistResolver::Resolved, this, &TStationPlayer::Resolved);
    connect(&resolver_, &TPlaylistResolver::Failed, this, [this] { Enter(TStationPhase::Failed); });
}

TStationPlayer::~TStationPlayer() = default;

void TStationPlayer::Play(const TStation& station)
{
    const QString& url = station.address;
    status_.stationName = station.name;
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
    const TPlayState state = status_.state;
    const bool underWay = url == url_ && (state == TPlayState::Playing || state == TPlayState::Transitioning);
    if (!engineOpensIt || underWay)
        switch_.DropAhead();
    else
        switch_.OpenAhead(url);
}

void TStationPlayer::DropHeadStart() { switch_.DropAhead(); }

void TStationPlayer::EnginePlaying(int bitRate)
{
    switch (phase_) {
    case TStationPhase::OpeningStation:
    case TStationPhase::OpeningEntry:
    case TStationPhase::Retrying:
        reconnect_.Played(clock_.elapsed());
        playingRate_ = bitRate;
        stall_.Sounding(clock_.elapsed());
        FollowStallWatch();
        Enter(TStationPhase::Playing);
        return;
    case TStationPhase::Playing:
        // A fresh connection took over from one whose path went dead.
        reconnect_.Played(clock_.elapsed());
        stall_.Sounding(clock_.elapsed());
        return;
    default:
        return; // the engine was stopped: it says nothing more
    }
}

void TStationPlayer::EngineBitRateChanged(int bitRate)
{
    // The playing line waits for a known rate and follows the engine's when
    // it moves (a chained stream's links, a VBR stream): the engine reports
    // a change only when it is more than a waver.
    if (phase_ != TStationPhase::Playing || bitRate <= 0 || bitRate == status_.bitRate)
        return;
    playingRate_ = status_.bitRate = bitRate;
    emit StatusChange(status_);
}

void TStationPlayer::EngineTitleChanged(const QString& title)
{
    if (title == status_.title)
        return;
    status_.title = title;
    emit StatusChange(status_);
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
        // A fresh connection opened beside a dead one was refused: spaced
        // as any try; the buffered sound stopped with it.
        if (stall_.Phase() == TStallPhase::Trying) {
            TryAgainLater();
            return;
        }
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
    // A drop later reopens this entry directly, without asking the resolver for the playlist
    // again.
    engineAddress_ = streamAddress;
    switch_.Open(streamAddress);
}

void TStationPlayer::TryAgainLater()
{
    const TReconnectStep step = reconnect_.Dropped(clock_.elapsed());
    stall_.Dropped();
    FollowStallWatch();
    if (step.giveUp) {
        Enter(TStationPhase::Failed);
        return;
    }
    Enter(TStationPhase::WaitingToRetry);
    retry_.start(step.delayMs);
}

void TStationPlayer::EngineIntake(const TEngineIntake& intake)
{
    stall_.Intake(clock_.elapsed(), intake);
    FollowStallWatch();
    // Silence is told as what it is, sound as soon as it is back.
    if (phase_ == TStationPhase::Playing && stall_.Silent())
        Enter(TStationPhase::Retrying);
    else if (phase_ == TStationPhase::Retrying && !stall_.Silent() && stall_.Phase() == TStallPhase::Watching)
        Enter(TStationPhase::Playing);
}

void TStationPlayer::StallTick()
{
    const TStallStep step = stall_.Tick(clock_.elapsed());
    FollowStallWatch();
    switch (step) {
    case TStallStep::Nothing:
        return;
    case TStallStep::OpenAfresh:
        // Beside the sound that still plays (or ran dry), replacing a try
        // before; a plain retry is opened again in its place.
        if (phase_ == TStationPhase::Playing || switch_.Phase() == TSwitchPhase::Switching)
            switch_.Ask(engineAddress_, true);
        else
            switch_.Open(engineAddress_);
        return;
    case TStallStep::GiveUp:
        Quiet();
        switch_.Stop();
        Enter(TStationPhase::Failed);
        return;
    }
}

void TStationPlayer::FollowStallWatch()
{
    const bool ours = phase_ == TStationPhase::Playing || phase_ == TStationPhase::Retrying
        || phase_ == TStationPhase::WaitingToRetry || phase_ == TStationPhase::OpeningStation
        || phase_ == TStationPhase::OpeningEntry;
    if (!ours)
        stall_.Stop();
    const TStallPhase watch = stall_.Phase();
    if (watch == TStallPhase::Watching || watch == TStallPhase::Trying) {
        if (!stallTick_.isActive())
            stallTick_.start();
    } else {
        stallTick_.stop();
    }
}

void TStationPlayer::Quiet()
{
    stall_.Stop();
    stallTick_.stop();
    retry_.stop();
    reconnect_.Reset();
    resolver_.Cancel();
}

void TStationPlayer::Enter(TStationPhase phase)
{
    const TPlayState before = status_.state;
    phase_ = phase;
    FollowStallWatch();
    if (StateOf(phase) != before)
        Announce(phase);
}

void TStationPlayer::Announce(TStationPhase phase)
{
    phase_ = phase;
    status_.state = StateOf(phase);
    status_.bitRate = status_.state == TPlayState::Playing ? playingRate_ : 0;
    emit StatusChange(status_);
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
