#pragma once
#include "playback/Engine.h"

#include <cstdint>
#include <functional>

// How soon a live stream whose path went dead is opened afresh, and how
// often it is tried while the path stays dead.
struct TStallTimes {
    // A live stream that reads no byte for this long is taken for a dead
    // path (a server sends at least every few hundred ms): a fresh
    // connection is opened at once, while the buffered sound still plays.
    // A stream whose bytes come in bursts (a segmented stream fetches
    // seconds at once) is given twice its longest pause seen so far, at
    // most maxSilentAfterMs; and while it holds more than enoughBufferedMs
    // of sound, a pause is no alarm yet.
    int silentAfterMs = 1000;
    int maxSilentAfterMs = 15000;
    int enoughBufferedMs = 8000;
    // A fresh connection that has not sounded after a time drawn between
    // these two is given up for the next: a try into a dead path never
    // answers, and the spread keeps a big station's listeners from all
    // coming back in one instant. A server that answers at all sends its
    // first audio well within that (0.3 s here, rarely above 1 s far away).
    int tryShortestMs = 1000;
    int tryLongestMs = 1700;
    // After this long without sound, tries are drawn between the slow
    // times instead: a long outage costs a few connections a minute.
    int slowAfterMs = 60 * 1000;
    int slowTryShortestMs = 5000;
    int slowTryLongestMs = 10000;
    // No sound for this long: the station is given up.
    int giveUpAfterMs = 5 * 60 * 1000;
    // How often the watch is asked what to do.
    int tickMs = 250;
};

// What to do now.
enum class TStallStep {
    Nothing,
    OpenAfresh, // open the station on a fresh connection, the one before dropped
    GiveUp,     // the station stays silent: tell the listener it failed
};

enum class TStallPhase {
    Off,      // nothing to watch: no live stream sounds (a file, Stop, an open under way)
    Watching, // a live stream sounds; its bytes are watched
    Trying,   // a fresh connection is under way; given up when it does not sound in time
    Waiting,  // a try was refused: the reconnect policy says when the next comes
};

// The dead-path watch: notices a live stream whose bytes stopped, by what
// the stream stopped doing rather than by the engine's network timeout, and
// gives each try into a dead path a short time. It is told what happened
// (sound, what the engine read, tries made and refused) and asked, as time
// passes, what to do; it holds no timer and calls no one, and times are
// given to it (milliseconds on any steady clock), so a test runs it without
// waiting. Refused tries are the reconnect policy's (TReconnectPolicy):
// they are spaced by its schedule.
class TStallWatch {
public:
    // random: a number in [0, 1); by default the system's generator.
    TStallWatch(TStallTimes times = {}, std::function<double()> random = {});

    // Sound from the station: its first, or a fresh connection's.
    void Sounding(int64_t nowMs);
    // What the engine that is heard has read.
    void Intake(int64_t nowMs, const TEngineIntake& intake);
    // A try opened by the reconnect policy's word.
    void TryStarted(int64_t nowMs);
    // The stream dropped (its connection closed), or the try under way was
    // refused or broke: the reconnect policy spaces the next try.
    void Dropped();
    // Stop, another station, a file, a drop the policy handles: nothing to watch.
    void Stop();
    // Time passed: what to do now. OpenAfresh starts the new try's clock.
    TStallStep Tick(int64_t nowMs);

    TStallPhase Phase() const { return phase_; }
    int TickMs() const { return times_.tickMs; }
    // The engine that is heard has no sound left: the listener hears silence.
    bool Silent() const { return phase_ != TStallPhase::Off && starved_; }

private:
    void StartTry(int64_t nowMs);

    TStallTimes times_;
    std::function<double()> random_;
    TStallPhase phase_ = TStallPhase::Off;
    int64_t lastByteMs_ = 0;
    int64_t longestPauseMs_ = 0; // between bytes, over this station's connections
    double buffered_ = 0;
    double readUpTo_ = -1; // as last reported; negative: nothing reported since the sound began
    bool starved_ = false;
    bool inOutage_ = false;
    int64_t outageSinceMs_ = 0; // the last byte or sound before the tries began
    int64_t tryStartMs_ = 0;
    int tryLimitMs_ = 0;
};
