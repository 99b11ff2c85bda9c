/*
 * Turns Enter on a button into an animated click. One filter object, owned by the window, serves
 * all the buttons it is installed on.
 */
#include "window/EnterPresses.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

class TEnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Enter with Ctrl, Shift or Alt, or on a disabled button, takes its usual course.
        if (!enter || button == nullptr || !button->isEnabled()
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Pressed and let go, seen as Space shows it; a held key presses once.
        if (!key->isAutoRepeat())
            button->animateClick();
        // Repeats are swallowed too, so a held Enter never gets through to the button.
        return true;
    }
};

} // namespace

void LetEnterPressButtons(QWidget& window)
{
    auto* presses = new TEnterPresses(&window);
    // Finds only buttons that exist now, so call this once the window is built.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        button->installEventFilter(presses);
}
