#include "playback/EngineSwitch.h"

TEngineSwitch::TEngineSwitch(TEngineFactory makeEngine, QObject* parent)
    : TEngine(parent), makeEngine_(std::move(makeEngine)), current_(makeEngine_())
{
    Attach(current_.get());
}

TEngineSwitch::~TEngineSwitch() = default;

// The engines swap roles: each event goes to the role its engine has when
// the event comes.
void TEngineSwitch::Attach(TEngine* engine)
{
    const auto isCurrent = [this, engine] { return engine == current_.get(); };
    connect(engine, &TEngine::Opening, this, [=, this] {
        if (isCurrent())
            emit Opening();
    });
    connect(engine, &TEngine::Playing, this, [=, this](int bitRate) {
        if (isCurrent())
            CurrentPlaying(bitRate);
        else
            OtherPlaying();
    });
    connect(engine, &TEngine::BitRateChanged, this, [=, this](int bitRate) {
        if (isCurrent())
            emit BitRateChanged(bitRate);
    });
    connect(engine, &TEngine::Ended, this, [=, this](TEngineEnd how) {
        if (!isCurrent())
            OtherLost();
        else if (phase_ == TSwitchPhase::Switching)
            CurrentLost(TEngineFailure::CannotOpen); // over before its sound was out
        else
            emit Ended(how);
    });
    connect(engine, &TEngine::Failed, this, [=, this](TEngineFailure why) {
        if (!isCurrent())
            OtherLost();
        else if (phase_ == TSwitchPhase::Switching)
            CurrentLost(why);
        else
            emit Failed(why);
    });
    connect(engine, &TEngine::TitleChanged, this, [=, this](const QString& title) {
        // During a switch the station before is heard: its title stays.
        if (isCurrent() && phase_ != TSwitchPhase::Switching)
            emit TitleChanged(title);
    });
    connect(engine, &TEngine::Intake, this, [=, this](const TEngineIntake& intake) {
        if (isCurrent() != (phase_ == TSwitchPhase::Switching))
            emit Intake(intake);
    });
}

TEngine& TEngineSwitch::Other()
{
    if (!other_) {
        other_ = makeEngine_();
        Attach(other_.get());
        other_->SetBufferingTime(bufferingTime_);
        other_->SetVolume(volume_);
    }
    return *other_;
}

void TEngineSwitch::Open(const QString& address, bool outputNow)
{
    DropAhead();
    if (phase_ == TSwitchPhase::Switching)
        other_->Stop();
    phase_ = TSwitchPhase::Idle;
    current_->Open(address, outputNow); // may fail from inside the call
}

void TEngineSwitch::Ask(const QString& address, bool sounding)
{
    const bool ahead = !ahead_.isEmpty() && address == ahead_;
    if (ahead) {
        const bool ready = phase_ == TSwitchPhase::ReadyAhead;
        ahead_.clear();
        std::swap(current_, other_);
        if (sounding && !ready) {
            phase_ = TSwitchPhase::Switching;
            return;
        }
        other_->Stop(); // what sounded before, if anything
        phase_ = TSwitchPhase::Idle;
        LetOut(ready);
        return;
    }
    if (sounding || phase_ == TSwitchPhase::Switching) {
        if (phase_ != TSwitchPhase::Switching) {
            Other();
            ahead_.clear();
            std::swap(current_, other_);
            phase_ = TSwitchPhase::Switching;
        }
        current_->Open(address, false); // may fail from inside the call
        return;
    }
    Open(address);
}

void TEngineSwitch::OpenAhead(const QString& address)
{
    if (phase_ == TSwitchPhase::Switching || address == ahead_)
        return;
    TEngine& other = Other();
    ahead_ = address;
    phase_ = TSwitchPhase::OpeningAhead;
    other.Open(address, false); // may fail from inside the call
}

void TEngineSwitch::DropAhead()
{
    if (phase_ != TSwitchPhase::OpeningAhead && phase_ != TSwitchPhase::ReadyAhead)
        return;
    ahead_.clear();
    phase_ = TSwitchPhase::Idle;
    other_->Stop();
}

void TEngineSwitch::Stop()
{
    DropAhead();
    if (phase_ == TSwitchPhase::Switching)
        other_->Stop();
    phase_ = TSwitchPhase::Idle;
    current_->Stop();
}

void TEngineSwitch::Close()
{
    ahead_.clear();
    phase_ = TSwitchPhase::Idle;
    if (other_)
        other_->Close();
    current_->Close();
}

void TEngineSwitch::SetBufferingTime(int milliseconds)
{
    bufferingTime_ = milliseconds;
    for (TEngine* engine : {current_.get(), other_.get()})
        if (engine)
            engine->SetBufferingTime(milliseconds);
}

void TEngineSwitch::SetVolume(int volume)
{
    volume_ = qBound(0, volume, 100);
    for (TEngine* engine : {current_.get(), other_.get()})
        if (engine)
            engine->SetVolume(volume_);
}

QString TEngineSwitch::Title() const { return phase_ == TSwitchPhase::Switching ? other_->Title() : current_->Title(); }

void TEngineSwitch::LetOut(bool ready)
{
    current_->StartOutput();
    emit TitleChanged(current_->Title());
    if (ready)
        emit Playing(current_->BitRate()); // its sound was waiting: it is out now
}

void TEngineSwitch::CurrentPlaying(int bitRate)
{
    if (phase_ != TSwitchPhase::Switching) {
        emit Playing(bitRate);
        return;
    }
    // The new station is ready: the one before stops in the same turn.
    other_->Stop();
    phase_ = TSwitchPhase::Idle;
    LetOut(true);
}

void TEngineSwitch::CurrentLost(TEngineFailure why)
{
    // The station asked for cannot be opened so: the one before stops now.
    other_->Stop();
    phase_ = TSwitchPhase::Idle;
    emit Failed(why);
}

void TEngineSwitch::OtherPlaying()
{
    if (phase_ == TSwitchPhase::OpeningAhead)
        phase_ = TSwitchPhase::ReadyAhead;
}

void TEngineSwitch::OtherLost()
{
    // Opened ahead for nothing: nobody is told. During a switch it is the
    // station before that went quiet, and the new one is waited for as before.
    DropAhead();
}
