#pragma once
#include "window/EffectLabel.h"

#include <QPixmap>

// The news ticker's label: an effect label that is revealed from the left a
// strip at a time, ten times a second, and held whole in between.
//
// A strip costs only itself: the label keeps its contents fixed to the top
// left, so growing repaints just the new strip, and it paints that strip
// from an image of itself at its whole width - its text over what lies under
// it, as the window drew them - taken whenever it stands at its whole width
// with an image missing. Laying out the text and having the bars under it
// paint themselves for every strip cost five times as much. Until there is
// an image (hidden, or its text, look or size just changed) it paints as the
// effect label does. It draws no graphics effect.
class TNewsLabel : public TEffectLabel {
    Q_OBJECT
public:
    TNewsLabel(const QString& componentName, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether the image holds everything the label now shows.
    bool ImageCovers() const;
    // Drops the image and takes a new one where the label stands whole.
    void Retake();

    QPixmap whole_;
    bool taking_ = false; // the window draws the label for its image
};
