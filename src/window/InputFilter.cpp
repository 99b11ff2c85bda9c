#include "window/InputFilter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Ctrl+N would open a new window of the page; no key of the program means it.
// The modifiers are those of the key press itself: the Ctrl key's state when
// this press happened, whatever happened since.
bool IsCtrlN(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == Qt::Key_N && key.modifiers().testFlag(Qt::ControlModifier);
}

bool IsRightPress(const QEvent& event)
{
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick)
        return false;
    return static_cast<const QMouseEvent&>(event).button() == Qt::RightButton;
}

// Inside the pane, not the pane itself: the engine's view and its render
// widget. A window of its own (a pop-up) is not inside.
bool LiesBelow(const QObject* target, const QWidget* webPane)
{
    if (webPane == nullptr || target == nullptr || !target->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(target);
    return widget != webPane && webPane->isAncestorOf(widget);
}

} // namespace

bool ShouldDropEvent(const QObject* target, const QEvent* event, const QWidget* webPane)
{
    if (event == nullptr)
        return false;
    if (IsCtrlN(*event))
        return true;
    return IsRightPress(*event) && LiesBelow(target, webPane);
}
