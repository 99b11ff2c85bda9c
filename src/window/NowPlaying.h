#pragma once
#include <QLabel>

// The now-playing title where a screen reader finds it without the mouse:
// an element laid over the status line, the same size, named by the title
// (empty while there is none). It draws nothing and lets the mouse through,
// so the status line looks and hovers as before; a screen reader's review of
// the window meets it beside the status line.
class TNowPlaying : public QLabel {
    Q_OBJECT
public:
    explicit TNowPlaying(QWidget& statusLine);
    void Show(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
