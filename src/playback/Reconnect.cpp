#include "playback/Reconnect.h"

#include "playback/Player.h"

TReconnect::TReconnect(TPlayer& engine, TReconnectTimes times, QObject* parent)
    : QObject(parent), engine_(engine), times_(times)
{
    nextTry_.setSingleShot(true);
    connect(&nextTry_, &QTimer::timeout, this, [this] { engine_.setURL(address_); });
    connect(&engine_, &TPlayer::StatusChange, this, &TReconnect::EngineStatusChange);
}

void TReconnect::Watch(const QString& engineAddress)
{
    Cancel();
    address_ = engineAddress;
    watching_ = true;
}

void TReconnect::Cancel()
{
    nextTry_.stop();
    watching_ = false;
    played_ = false;
    retrying_ = false;
}

void TReconnect::EngineStatusChange()
{
    if (!watching_)
        return;
    switch (engine_.playState()) {
    case PlayState::Playing:
        played_ = true;
        retrying_ = false;
        nextTry_.stop();
        break;
    case PlayState::MediaEnded:
    case PlayState::Ready:
        if (!played_)
            return; // never played: a station that cannot be opened is not retried
        if (!retrying_) {
            retrying_ = true;
            delayMs_ = times_.firstDelayMs;
            sinceDrop_.start();
            nextTry_.start(delayMs_);
            emit RetryStarted();
            return;
        }
        ScheduleNextTry();
        break;
    default:
        break;
    }
}

void TReconnect::ScheduleNextTry()
{
    const qint64 left = times_.giveUpAfterMs - sinceDrop_.elapsed();
    if (left <= 0) {
        Cancel();
        emit GaveUp();
        return;
    }
    delayMs_ = qMin(delayMs_ * 2, times_.longestDelayMs);
    nextTry_.start(static_cast<int>(qMin<qint64>(delayMs_, left)));
}
