/*
 * Decides when a live stream has gone silent at its source and how long each fresh connection may
 * take. Sounding begins a watch, Intake records when bytes last moved and the longest pause
 * between them, and Tick weighs both against the time it is given. The outage start outlives
 * single tries, so slowing down and giving up count from there until sound returns or Stop clears
 * it.
 */
#include "playback/StallWatch.h"

#include <QRandomGenerator>
#include <algorithm>

TStallWatch::TStallWatch(TStallTimes times, std::function<double()> random) : times_(times), random_(std::move(random))
{
    if (!random_)
        random_ = [] { return QRandomGenerator::global()->generateDouble(); };
}

void TStallWatch::Sounding(int64_t nowMs)
{
    phase_ = TStallPhase::Watching;
    lastByteMs_ = nowMs;
    readUpTo_ = -1; // a fresh connection counts from its own start
    buffered_ = 0;
    starved_ = false;
    inOutage_ = false;
}

void TStallWatch::Intake(int64_t nowMs, const TEngineIntake& intake)
{
    if (phase_ == TStallPhase::Off)
        return;
    // Taken before the phase test, so Silent stays right while a try is under way or awaited.
    starved_ = intake.starved;
    if (phase_ != TStallPhase::Watching)
        return; // the connection that went dead: what it says no longer counts
    if (intake.finite) {
        // A file's end is its end, and a slow read of it no dead path.
        Stop();
        return;
    }
    // Any change is bytes: a new Ogg link may start its clock again.
    if (readUpTo_ >= 0 && intake.readUpTo != readUpTo_) {
        // The first report after Sounding only sets the baseline, so it never counts as a pause.
        longestPauseMs_ = std::max(longestPauseMs_, nowMs - lastByteMs_);
        lastByteMs_ = nowMs;
    }
    readUpTo_ = intake.readUpTo;
    buffered_ = intake.buffered;
}

void TStallWatch::TryStarted(int64_t nowMs)
{
    // A later try in the same outage must not restart the give-up time.
    if (!inOutage_) {
        inOutage_ = true;
        outageSinceMs_ = nowMs;
    }
    StartTry(nowMs);
}

void TStallWatch::Dropped()
{
    if (phase_ != TStallPhase::Off)
        phase_ = TStallPhase::Waiting;
}

void TStallWatch::Stop()
{
    phase_ = TStallPhase::Off;
    starved_ = false;
    inOutage_ = false;
    longestPauseMs_ = 0;
}

TStallStep TStallWatch::Tick(int64_t nowMs)
{
    switch (phase_) {
    case TStallPhase::Watching: {
        // A longest pause of 4000 ms allows 8000 by default, 200 allows 1000, and 9000 allows
        // 15000. The inner max keeps the upper bound from falling below the lower, which
        // std::clamp requires.
        const int64_t allowed = std::clamp<int64_t>(2 * longestPauseMs_, times_.silentAfterMs,
                                                    std::max(times_.silentAfterMs, times_.maxSilentAfterMs));
        if (nowMs - lastByteMs_ < allowed || buffered_ * 1000 > times_.enoughBufferedMs)
            return TStallStep::Nothing;
        inOutage_ = true;
        outageSinceMs_ = lastByteMs_;
        StartTry(nowMs);
        return TStallStep::OpenAfresh;
    }
    case TStallPhase::Trying:
        if (nowMs - outageSinceMs_ >= times_.giveUpAfterMs) {
            Stop();
            return TStallStep::GiveUp;
        }
        if (nowMs - tryStartMs_ < tryLimitMs_)
            return TStallStep::Nothing;
        StartTry(nowMs);
        return TStallStep::OpenAfresh;
    case TStallPhase::Off:
    case TStallPhase::Waiting:
        return TStallStep::Nothing;
    }
    return TStallStep::Nothing;
}

void TStallWatch::StartTry(int64_t nowMs)
{
    phase_ = TStallPhase::Trying;
    tryStartMs_ = nowMs;
    const bool slow = nowMs - outageSinceMs_ >= times_.slowAfterMs;
    const int shortest = slow ? times_.slowTryShortestMs : times_.tryShortestMs;
    const int longest = slow ? times_.slowTryLongestMs : times_.tryLongestMs;
    const double share = std::clamp(random_(), 0.0, 1.0);
    // By default a share of 0.5 gives 1350 ms, or 7500 once slow.
    tryLimitMs_ = shortest + static_cast<int>((longest - shortest) * share);
}
