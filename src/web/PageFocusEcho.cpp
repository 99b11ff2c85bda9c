#include "web/PageFocusEcho.h"

#include <QAccessible>
#include <QTimer>

namespace {

bool installed = false;
QAccessible::UpdateHandler passOn = nullptr; // a handler before ours, if any

void Forward(QAccessibleEvent* event);

// Hands the event on as Qt would have without us: to the handler before
// ours, or to the platform's screen-reader bridge, which Qt reaches only
// with no handler installed.
void Deliver(QAccessibleEvent* event)
{
    if (passOn != nullptr) {
        passOn(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(Forward);
}
// The element inside a page that took the focus in this turn of the event loop.
QAccessible::Id focusedInPage = 0;

QAccessibleInterface* DocumentOf(QAccessibleInterface* element)
{
    for (QAccessibleInterface* up = element ? element->parent() : nullptr; up != nullptr; up = up->parent())
        if (up->role() == QAccessible::WebDocument)
            return up;
    return nullptr;
}

void Forward(QAccessibleEvent* event)
{
    Deliver(event);
    if (event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface* focused = event->accessibleInterface();
    if (focused == nullptr || !focused->isValid())
        return;
    if (focused->role() != QAccessible::WebDocument) {
        const bool inPage = DocumentOf(focused) != nullptr;
        focusedInPage = inPage ? QAccessible::uniqueId(focused) : 0;
        if (inPage)
            QTimer::singleShot(0, [] { focusedInPage = 0; });
        return;
    }
    QAccessibleInterface* element = focusedInPage ? QAccessible::accessibleInterface(focusedInPage) : nullptr;
    focusedInPage = 0;
    if (element == nullptr || !element->isValid() || DocumentOf(element) != focused)
        return;
    QAccessibleEvent again(element, QAccessible::Focus);
    Deliver(&again);
}

} // namespace

void InstallPageFocusEcho()
{
    if (installed)
        return;
    installed = true;
    passOn = QAccessible::installUpdateHandler(Forward);
}
