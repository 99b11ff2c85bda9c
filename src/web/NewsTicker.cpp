/*
 * Widens on each tick until fullWidth_, holds for HoldLimit ticks, then returns 0.
 */
#include "web/NewsTicker.h"

int TNewsTicker::Tick(int currentWidth)
{
    if (currentWidth < fullWidth_)
        return currentWidth + Growth;
    if (holdCount_ == HoldLimit) {
        holdCount_ = 0;
        return 0;
    }
    ++holdCount_;
    return currentWidth;
}
