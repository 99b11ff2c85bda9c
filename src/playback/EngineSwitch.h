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
// Held-back opens let their sound out through TEngine::StartOutput, which
// starts it as near the live edge as a fresh open would. Never more than
// two engines: the second one is made when first needed and then kept
// (freeing an engine may wait on its threads).
class TEngineSwitch : public QObject {
    Q_OBJECT
public:
    explicit TEngineSwitch(TEngineFactory makeEngine, QObject* parent = nullptr);
    ~TEngineSwitch() override;

    TSwitchPhase Phase() const { return phase_; }

    // Opens `address` on the current engine, its sound out at once; whatever
    // else sounds or is held stops.
    void Open(const QString& address);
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
    void Stop();
    // Ends both engines for good.
    void Close();

    void SetBufferingTime(int milliseconds);
    void SetVolume(int volume);
    // Of the current engine.
    int BitRate() const { return current_->BitRate(); }
    // Of what is heard: the station before, during a switch.
    QString Title() const;

signals:
    // The current engine's events, as TEngine has them. Playing comes when
    // the asked-for station's sound is out, also when that is the handover.
    void Opening();
    void Playing(int bitRate);
    void BitRateChanged(int bitRate);
    void Ended(TEngineEnd how);
    void Failed(TEngineFailure why);
    void TitleChanged(const QString& title);
    // What the engine that is heard has read: the station before, during a switch.
    void Intake(const TEngineIntake& intake);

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
