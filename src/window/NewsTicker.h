#pragma once
#include "window/EffectLabel.h"

#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <functional>

// The news ticker's arithmetic: reveal the text 6 pixels a tick from the
// left, hold the whole text for 51 ticks, blank it, and start again.
class TTickerSteps {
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

// The news ticker: a label that shows the news text, revealed from the left
// a strip at a time and held whole in between, with its own steps and timer
// (`Scroller`; whoever owns the ticker wires the timer's ticks to Tick).
//
// Its width is how much of the text is revealed; what it draws costs at most
// the part of it that can show. Past the bar's right edge nothing shows, so
// only the text up to there is laid out, and the image it paints its strips
// from is no wider than that (an image of the whole text cost 100 MB for
// 200 000 characters). A strip costs only itself: the ticker keeps its
// contents fixed to the top left, so growing repaints just the new strip,
// painted from that image - the text over what lies under it, as the window
// drew them - taken whenever the ticker stands whole as far as it can show.
// Until there is an image (hidden, or its text, look or size just changed)
// it paints its text as a plain label does. It draws no graphics effect.
class TNewsTicker : public TEffectLabel {
    Q_OBJECT
public:
    static constexpr int Growth = TTickerSteps::Growth;
    static constexpr int HoldLimit = TTickerSteps::HoldLimit;

    TNewsTicker(const QString& componentName, QWidget* parent);

    // The hold count back to 0.
    void Reset() { steps_.Reset(); }
    // Shows `text` whole: the ticker sizes itself to it, and that width is
    // what it reveals from then on.
    void ShowNews(const QString& text);
    // One tick of the timer: the next width.
    void Tick();

    int FullWidth() const { return steps_.FullWidth(); }
    int HoldCount() const { return steps_.HoldCount(); }
    TScroller* Scroller() const { return scroller_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // How wide the ticker can ever show: up to the right edge of the nearest
    // parent that ends first.
    int ShowableWidth() const;
    // The start of the text that covers what can show.
    QString ShownText() const;
    void PaintText(QPaintEvent* event);
    // Whether the image holds everything the ticker now shows.
    bool ImageCovers() const;
    // Drops the image and takes a new one where the ticker stands whole.
    void Retake();

    TTickerSteps steps_;
    TScroller* const scroller_;
    QPixmap whole_;
    bool taking_ = false; // the window draws the ticker for its image
};
