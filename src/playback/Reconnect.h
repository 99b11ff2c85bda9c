#pragma once
#include <cstdint>
#include <functional>

// How long and how often a dropped station is tried again.
struct TReconnectTimes {
    int firstDelayMs = 500;     // then doubled at each try...
    int longestDelayMs = 10000; // ...up to this far apart
    int giveUpAfterMs = 5 * 60 * 1000;
    // Sound for this long ends a run of drops: the next drop starts afresh.
    int steadyAfterMs = 30 * 1000;
};

// What to do after a drop.
struct TReconnectStep {
    bool giveUp = false;
    int delayMs = 0; // when not giving up: open the station again after this long
};

// The reconnect policy: when to open a dropped live stream again, and when
// to stop trying. It is told what happened and answers; the station player
// does the opening. It holds no timer and calls no one, and times are given
// to it (milliseconds on any steady clock), so a test runs it without waiting.
//
// Waits follow the schedule 0.5 s, 1 s, 2 s, 4 s... (at most 10 s), each
// drawn at random between half and all of its schedule value, so that the
// listeners of a server that restarts do not all come back in one instant.
// The five minutes count from the first drop of a run of drops; sound that
// lasts less than 30 s does not end the run, so a station that plays a
// moment and drops every time is given up too.
class TReconnectPolicy {
public:
    // random: a number in [0, 1); by default the system's generator.
    TReconnectPolicy(TReconnectTimes times = {}, std::function<double()> random = {});

    // The stream dropped, or a try to open it again failed.
    TReconnectStep Dropped(int64_t nowMs);
    // Sound again (or for the first time).
    void Played(int64_t nowMs);
    // Stop, a new station, or the end of the tries: forget the run.
    void Reset();

    bool Retrying() const { return retrying_; }

private:
    TReconnectTimes times_;
    std::function<double()> random_;
    bool inRun_ = false;    // a drop happened and the run has not ended
    bool retrying_ = false; // waiting for or making a try, no sound since
    int64_t runStartMs_ = 0;
    int64_t playedAtMs_ = 0;
    int scheduleMs_ = 0; // the schedule value of the last wait
};
