#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

// The news ticker's timer: a tick every 100 ms, as the ticker counts them,
// but the thread wakes only for the ticks that may change what the label
// shows. The ticks before such a one (the hold, which only counts) are
// delivered with it, back to back, when its time comes. Ten wake-ups a
// second that change nothing were most of the idle program's CPU.
class TScroller : public QObject {
    Q_OBJECT
public:
    static constexpr int Interval = 100; // ms a tick

    // `ticksToChange` answers, after each delivery, which tick from now is
    // the next that may change something (1 for the next tick).
    TScroller(std::function<int()> ticksToChange, QObject* parent);

    void start();
    void stop();
    bool isActive() const { return timer_->isActive(); }
    int interval() const { return interval_; }
    // Another length of a tick (a test's faster clock); restarts a running timer.
    void setInterval(int ms);

signals:
    // One tick; several in a row at one wake-up.
    void timeout();

private:
    void Wake();
    void Plan();

    QTimer* const timer_; // a child: its wake-ups can be watched
    const std::function<int()> ticksToChange_;
    int interval_ = Interval;
    int due_ = 1; // ticks delivered at the next wake-up
};
