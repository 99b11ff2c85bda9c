/*
 * Drives the player's early opening with two single-shot timers. Selected starts the rest timer,
 * whose timeout opens the resting row; Pressed opens at once. Open starts the hold timer, and Drop
 * ends the hold, either on its timeout or when the selection moves elsewhere.
 */
#include "window/HeadStart.h"

#include "playback/Player.h"

THeadStart::THeadStart(TPlayer& player, THeadStartTimes times, QObject* parent) : QObject(parent), player_(player)
{
    rest_.setSingleShot(true);
    rest_.setInterval(times.restMs);
    connect(&rest_, &QTimer::timeout, this, [this] { Open(resting_); });
    hold_.setSingleShot(true);
    hold_.setInterval(times.holdMs);
    connect(&hold_, &QTimer::timeout, this, &THeadStart::Drop);
}

void THeadStart::Pressed(const TDirectoryRow& row)
{
    if (row.kind != TRowKind::Station)
        return;
    // Otherwise a rest still running would open the same row again and lengthen its hold.
    rest_.stop();
    resting_ = row.address;
    Open(row.address);
}

void THeadStart::Selected(const TDirectoryRow* row)
{
    rest_.stop();
    const bool station = row != nullptr && row->kind == TRowKind::Station;
    // A press may have opened this row already; its hold runs on, not restarted.
    if (station && row->address == opened_)
        return;
    Drop();
    resting_.clear();
    if (!station)
        return;
    resting_ = row->address;
    rest_.start();
}

void THeadStart::Open(const QString& address)
{
    // Asked again even when it was opened before: the player may have used
    // it since, and knows whether it still holds it.
    opened_ = address;
    hold_.start();
    player_.HeadStart(address);
}

void THeadStart::Drop()
{
    hold_.stop();
    if (opened_.isEmpty())
        return;
    opened_.clear();
    player_.DropHeadStart();
}
