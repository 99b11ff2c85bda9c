#pragma once
#include <QElapsedTimer>
#include <QTimer>

// A 10 ms timer on the UI thread that notes how late each tick came: the
// longest lag is how long the window did not answer.
class TUiLag {
public:
    TUiLag();
    qint64 LongestLagMs() const { return longestLagMs_; }
    qint64 Ticks() const { return ticks_; }

private:
    static constexpr int kIntervalMs = 10;
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longestLagMs_ = 0;
    qint64 ticks_ = 0;
};
