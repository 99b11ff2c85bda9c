#include "window/NewsTicker.h"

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

int TNewsTicker::TicksToChange(int currentWidth) const
{
    if (currentWidth < fullWidth_)
        return 1;
    return HoldLimit - holdCount_ + 1;
}
