#include "playback/engine/BitRateChoice.h"

#include <QByteArray>
#include <QByteArrayList>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace {

constexpr int64_t MinRate = 1'000;       // 1 kbit/s: anything lower is no radio stream
constexpr int64_t MaxRate = 100'000'000; // 100 Mbit/s
// The average is taken over this many of a link's measurements (about as
// many seconds)...
constexpr size_t AveragedMeasurements = 8;
// ... and replaces the shown one when it differs by more than this (in
// hundredths): CBR measurements waver by 1 %, a link's boundary adds 7 %
// to one of them.
constexpr int64_t ChangePercent = 5;

int64_t Plausible(int64_t bitsPerSecond)
{
    return bitsPerSecond >= MinRate && bitsPerSecond <= MaxRate ? bitsPerSecond : 0;
}

} // namespace

void TBitRateChoice::Announced(QByteArrayView icyBr)
{
    bool ok = false;
    const qlonglong kbits = icyBr.toByteArray().split(',').first().trimmed().toLongLong(&ok);
    announced_ = ok && kbits > 0 && kbits <= MaxRate / 1000 ? Plausible(kbits * 1000) : 0;
}

void TBitRateChoice::Nominal(int64_t bitsPerSecond) { nominal_ = Plausible(bitsPerSecond); }

void TBitRateChoice::Measured(int64_t bitsPerSecond)
{
    if (!Plausible(bitsPerSecond))
        return;
    if (skipNext_) {
        skipNext_ = false;
        return;
    }
    recent_.push_back(bitsPerSecond);
    if (recent_.size() > AveragedMeasurements)
        recent_.erase(recent_.begin());
    const int64_t average = std::accumulate(recent_.begin(), recent_.end(), int64_t{0}) / int64_t(recent_.size());
    // A shown rate gives way to two measurements of a link, never to one.
    const bool differs = std::llabs(average - averaged_) * 100 > averaged_ * ChangePercent;
    if (averaged_ == 0 || (recent_.size() >= 2 && differs))
        averaged_ = average;
}

void TBitRateChoice::NewLink()
{
    recent_.clear();
    skipNext_ = true;
}

int TBitRateChoice::Shown() const
{
    const int64_t rate = announced_ ? announced_ : nominal_ ? nominal_ : averaged_;
    return static_cast<int>(std::min<int64_t>(rate, std::numeric_limits<int>::max()));
}
