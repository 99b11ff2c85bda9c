#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class TPlayer;

// How long and how often a dropped station is tried again.
struct TReconnectTimes {
    int firstDelayMs = 500;        // then doubled at each failed try...
    int longestDelayMs = 10000;    // ...up to this far apart
    int giveUpAfterMs = 5 * 60 * 1000;
};

// Brings a dropped station back: when the stream of a station that played
// ends or breaks, the engine is given its address again after 0.5 s, 1 s,
// 2 s, 4 s... (at most 10 s apart) until sound returns or five minutes have
// passed. It only listens to the engine's state changes and assigns the
// address again, as a listener pressing Play would.
class TReconnect : public QObject {
    Q_OBJECT
public:
    explicit TReconnect(TPlayer& engine, TReconnectTimes times = {}, QObject* parent = nullptr);

    // A new activation: forget any retries and watch this address.
    void Watch(const QString& engineAddress);
    // Stop or close: no more retries, until the next Watch.
    void Cancel();
    bool Retrying() const { return retrying_; }

signals:
    // The stream dropped and the first try is scheduled.
    void RetryStarted();
    // Five minutes of tries without sound.
    void GaveUp();

private:
    void EngineStatusChange();
    void ScheduleNextTry();

    TPlayer& engine_;
    const TReconnectTimes times_;
    QString address_;
    bool watching_ = false;
    bool played_ = false;
    bool retrying_ = false;
    int delayMs_ = 0;
    QElapsedTimer sinceDrop_;
    QTimer nextTry_;
};
