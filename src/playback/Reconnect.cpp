/*
 * Answers each drop with a doubled, randomly shortened wait, or with giving up once the run of
 * drops has lasted too long.
 */
#include "playback/Reconnect.h"

#include <QRandomGenerator>
#include <algorithm>

TReconnectPolicy::TReconnectPolicy(TReconnectTimes times, std::function<double()> random)
    : times_(times), random_(std::move(random))
{
    if (!random_)
        random_ = [] { return QRandomGenerator::global()->generateDouble(); };
}

TReconnectStep TReconnectPolicy::Dropped(int64_t nowMs)
{
    // While retrying, playedAtMs_ is from before the drop: without the first test a long outage
    // would pass for steady sound.
    const bool steady = !retrying_ && nowMs - playedAtMs_ >= times_.steadyAfterMs;
    if (!inRun_ || steady) {
        inRun_ = true;
        runStartMs_ = nowMs;
        scheduleMs_ = times_.firstDelayMs;
    } else {
        scheduleMs_ = std::min(scheduleMs_ * 2, times_.longestDelayMs);
    }
    const int64_t left = times_.giveUpAfterMs - (nowMs - runStartMs_);
    if (left <= 0) {
        Reset();
        return {true, 0};
    }
    retrying_ = true;
    // Third drop of a run with random 0.5: schedule 2000 ms, share 0.75, wait 1500 ms.
    const double share = 0.5 + 0.5 * std::clamp(random_(), 0.0, 1.0);
    const int64_t wait = std::max<int64_t>(1, static_cast<int64_t>(scheduleMs_ * share));
    // Cut to the time left, so the last try is not set past the limit.
    return {false, static_cast<int>(std::min(wait, left))};
}

void TReconnectPolicy::Played(int64_t nowMs)
{
    retrying_ = false;
    playedAtMs_ = nowMs;
}

void TReconnectPolicy::Reset()
{
    inRun_ = false;
    retrying_ = false;
    scheduleMs_ = 0;
}
