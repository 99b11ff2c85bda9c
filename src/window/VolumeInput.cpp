/*
 * Turns plus and minus keys and wheel turns into volume steps by filtering the whole application's
 * events. The two free functions do the arithmetic; the filter decides by the target widget
 * whether an event counts, and swallows those it uses. A key that gives no step goes on to its
 * control.
 */
#include "window/VolumeInput.h"

#include "playback/VolumeControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace {

constexpr int kNotch = 120;

bool Within(const QWidget& area, const QWidget& widget) { return &area == &widget || area.isAncestorOf(&widget); }

} // namespace

int VolumeStepsForKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    if (key == Qt::Key_Plus)
        return 1;
    if (key == Qt::Key_Minus)
        return -1;
    return 0;
}

int VolumeStepsForWheel(int angleDelta, int& remainder)
{
    // A turn the other way drops what was left of the last one.
    if ((remainder > 0 && angleDelta < 0) || (remainder < 0 && angleDelta > 0))
        remainder = 0;
    remainder += angleDelta;
    // Two turns of 80: the first gives no step and leaves 80, the second makes 160, which is one
    // step with 40 left. Division truncates toward zero, so -160 gives -1 and leaves -40.
    const int steps = remainder / kNotch;
    remainder -= steps * kNotch;
    return steps;
}

TVolumeInput::TVolumeInput(TVolumeControl& volume, QWidget& window, QWidget& page, QWidget& wheelArea, QObject* parent)
    : QObject(parent), volume_(volume), window_(window), page_(page), wheelArea_(wheelArea)
{
    qApp->installEventFilter(this);
}

bool TVolumeInput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::Wheel)
        return false;
    // The application's filter sees events for objects that are no widgets too, and the cast below
    // needs one.
    if (!watched->isWidgetType())
        return false;
    const auto& target = *static_cast<const QWidget*>(watched);
    if (event->type() == QEvent::KeyPress) {
        if (!Within(window_, target) || Within(page_, target))
            return false;
        const auto& key = *static_cast<const QKeyEvent*>(event);
        const int steps = VolumeStepsForKey(key.key(), key.modifiers());
        if (steps == 0)
            return false;
        volume_.Step(steps);
        return true;
    }
    if (!Within(wheelArea_, target))
        return false;
    volume_.Step(VolumeStepsForWheel(static_cast<const QWheelEvent*>(event)->angleDelta().y(), wheelRemainder_));
    // Swallowed even when the turn made no whole step, so that nothing under the pointer scrolls
    // on parts of a notch.
    return true;
}
