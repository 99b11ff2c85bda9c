/*
 * Measures how late a repeating timer fires: a tick 35 ms after the previous one is a 25 ms lag.
 */
#include "faults/UiLag.h"

#include <algorithm>

TUiLag::TUiLag()
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        longestLagMs_ = std::max(longestLagMs_, sinceTick_.restart() - kIntervalMs);
        ++ticks_;
    });
    sinceTick_.start();
    timer_.start();
}
