/*
 * Swaps a double click of any button but the left for a press with the same position, buttons,
 * modifiers and device, so the view sees two presses in a row.
 */
#include "window/LeftDoubleClickOnly.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMouseEvent>

namespace {

class TLeftDoubleClickOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton)
            return false;
        QMouseEvent press(QEvent::MouseButtonPress, click->position(), click->scenePosition(), click->globalPosition(),
                          click->button(), click->buttons(), click->modifiers(), click->pointingDevice());
        // Delivered before the call returns, so a local event will do. It passes this filter
        // again, where the type test lets it through.
        QCoreApplication::sendEvent(target, &press);
        return true;
    }
};

} // namespace

void LetOnlyLeftDoubleClicksActivate(QAbstractItemView& view)
{
    // Mouse events reach an item view through its viewport.
    view.viewport()->installEventFilter(new TLeftDoubleClickOnly(&view));
}
