#pragma once
#include <QObject>

class QWidget;
class TVolumeControl;

// Volume steps for a key press: +1 for "+", -1 for "-" (the main keys or the
// keypad, Shift allowed, as "+" needs it on many layouts), 0 for any other key
// or with Ctrl, Alt or Meta held.
int VolumeStepsForKey(int key, Qt::KeyboardModifiers modifiers);

// Whole volume steps in a wheel turn of `angleDelta` (eighths of a degree;
// 120 is one notch, up is louder). Smooth wheels and touchpads send parts of
// a notch: what is left over is kept in `remainder` for the next turn.
int VolumeStepsForWheel(int angleDelta, int& remainder);

// The volume without leaving the window: the keys anywhere in `window` but
// inside `page` (a web page's fields take "+" and "-" as text), the wheel over
// `wheelArea`. Key presses are seen before the control under the focus sees
// them, as the window's key preview does.
class TVolumeInput : public QObject {
    Q_OBJECT
public:
    TVolumeInput(TVolumeControl& volume, QWidget& window, QWidget& page, QWidget& wheelArea, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TVolumeControl& volume_;
    QWidget& window_;
    QWidget& page_;
    QWidget& wheelArea_;
    int wheelRemainder_ = 0;
};
