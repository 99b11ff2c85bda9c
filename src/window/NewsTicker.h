#pragma once

// The news ticker's arithmetic: reveal the text 6 pixels a tick from the
// left, hold the whole text for 51 ticks, blank it, and start again.
class TNewsTicker {
public:
    static constexpr int Growth = 6;
    static constexpr int HoldLimit = 50;

    void Reset() { holdCount_ = 0; }
    void SetFullWidth(int width) { fullWidth_ = width; }
    int FullWidth() const { return fullWidth_; }
    int HoldCount() const { return holdCount_; }

    // The label's width after one tick, given its width now.
    int Tick(int currentWidth);

    // Which tick from now is the next that may change the width (1 for the
    // next): while the text is revealed each one; in the hold only the one
    // that blanks it, the ticks before it just count.
    int TicksToChange(int currentWidth) const;

private:
    int fullWidth_ = 0;
    int holdCount_ = 0;
};
