#pragma once
#include "playback/Engine.h"

#include <QObject>
#include <QString>
#include <memory>

// What the second engine is doing.
enum class TSwitchPhase {
    Idle,         // nothing: only the current engine is in use
    OpeningAhead, // it opens a station ahead of the listener's asking, sound held back
    ReadyAhead,   // that station is ready, its sound held back
    Switching,    // it still sounds the station before, while the current engine opens the new one held back
};

// Two engines and the moves between them: open ahead, let out, hand over,
// drop. The station player tells it what the listener did; it drives the
// engines and passes on the events of the current engine only, as the
// events of the station that is asked for. The current engine is the one
// that holds the asked-for station; during a switch the other one is
// still sounding the station before, and none of its events is passed on.
//
// It is itself an engine: as TEngine, it is the current engine, and its
// events are that engine's. Playing comes when the asked-for station's sound
// is out, also when that is the handover.
//
// Held-back opens let their sound out through TEngine::StartOutput, which
// starts it as near the live edge as a fresh open would. Never more than
// two engines: the second one is made when first needed and then kept
// (freeing an engine may wait on its threads). The volume is kept here, for
// the engines made later and for the player that asks.
class TEngineSwitch : public TEngine {
    Q_OBJECT
public:
    explicit TEngineSwitch(TEngineFactory makeEngine, QObject* parent = nullptr);
    ~TEngineSwitch() override;

    TSwitchPhase Phase() const { return phase_; }

    // Opens `address` on the current engine; whatever else sounds or is
    // held stops.
    void Open(const QString& address, bool outputNow = true) override;
    // Of the current engine.
    void StartOutput() override { current_->StartOutput(); }
    // The listener asked for `address`, a station the engine opens itself.
    // Opened ahead: it is let out (at once when nothing sounds, else when
    // ready). Not opened ahead, while something sounds (`sounding`, or a
    // switch under way): a switch, the sound before going on until the new
    // station has its own. Otherwise: Open.
    void Ask(const QString& address, bool sounding);
    // Opens `address` on the second engine, sound held back, saying nothing.
    // Nothing during a switch, or when it is opened ahead already.
    void OpenAhead(const QString& address);
    // Closes what is opened ahead, if anything.
    void DropAhead();
    // Everything stops.
    void Stop() override;
    // Ends both engines for good.
    void Close() override;

    void SetBufferingTime(int milliseconds) override;
    void SetVolume(int volume) override;
    int Volume() const { return volume_; }
    // Of the current engine.
    int BitRate() const override { return current_->BitRate(); }
    // Of what is heard: the station before, during a switch.
    QString Title() const override;

private:
    void Attach(TEngine* engine);
    TEngine& Other();
    // The current engine's sound goes out; `ready`: it has it already.
    void LetOut(bool ready);
    void CurrentPlaying(int bitRate);
    void CurrentLost(TEngineFailure why);
    void OtherPlaying();
    void OtherLost();

    TEngineFactory makeEngine_;
    std::unique_ptr<TEngine> current_;
    std::unique_ptr<TEngine> other_;
    TSwitchPhase phase_ = TSwitchPhase::Idle;
    QString ahead_; // what is opened ahead (empty when nothing is)
    int bufferingTime_ = 0;
    int volume_ = 50;
};
