#include "window/Scroller.h"

#include <algorithm>

TScroller::TScroller(std::function<int()> ticksToChange, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), ticksToChange_(std::move(ticksToChange))
{
    // A coarse timer may be 5 % late: a 5.1 s hold would end a tick or more
    // away from its place.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TScroller::Wake);
}

void TScroller::start() { Plan(); }

void TScroller::stop() { timer_->stop(); }

void TScroller::setInterval(int ms)
{
    interval_ = std::max(1, ms);
    if (isActive())
        Plan();
}

void TScroller::Wake()
{
    for (int tick = 0; tick < due_; ++tick) {
        emit timeout();
        if (!isActive())
            return; // a tick's handler stopped the ticker
    }
    Plan();
}

void TScroller::Plan()
{
    due_ = std::max(1, ticksToChange_());
    timer_->start(due_ * interval_);
}
