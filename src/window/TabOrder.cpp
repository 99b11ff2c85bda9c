/*
 * Walks the caller's list in a circle from the focused entry and returns the first that can take
 * Tab now.
 */
#include "window/TabOrder.h"

#include <QWidget>

namespace {

bool TakesTabFocus(const QWidget& entry)
{
    const QWidget* target = &entry;
    while (target->focusProxy() != nullptr)
        target = target->focusProxy();
    return entry.isVisible() && target->isVisible() && target->isEnabled()
        && (target->focusPolicy() & Qt::TabFocus) != 0;
}

} // namespace

QWidget* NextInTabOrder(const QList<QWidget*>& order, const QWidget* focused, bool forward)
{
    const qsizetype count = order.size();
    qsizetype at = -1;
    // The loop runs on after a match, so of nested entries the last in the list counts.
    for (qsizetype i = 0; focused != nullptr && i < count; ++i)
        if (order[i] == focused || order[i]->isAncestorOf(focused))
            at = i;
    if (at < 0)
        at = forward ? count - 1 : 0; // so that the first step lands on the first or the last entry
    for (qsizetype step = 1; step <= count; ++step) {
        // C++ keeps the sign in %: with 3 entries, a step back from 0 gives -1, and (-1 + 3) % 3
        // is 2.
        QWidget* candidate = order[((at + (forward ? step : -step)) % count + count) % count];
        if (TakesTabFocus(*candidate))
            return candidate;
    }
    return nullptr;
}
