/*
 * Waits by running the Qt event loop and testing a condition between rounds; the plain timed wait
 * is the same loop with a condition that never holds.
 */
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

bool SpinUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    // Wakes the wait below at least this often, events or not.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(2);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Spin(int ms)
{
    SpinUntil([] { return false; }, ms);
}
