#pragma once
#include <QList>

class QWidget;

// Where Tab (forward) or Shift+Tab goes from the widget with the focus, in
// the window's own keyboard order: the next entry of `order` that can take
// the focus now (shown, enabled, accepting Tab, through its focus proxies),
// wrapping around; the first or last one when the focus is in none of them.
// An entry stands for everything inside it, so a web page that puts its
// focus on a widget it made later still leaves to the entry after it.
// nullptr when no entry can take the focus.
QWidget* NextInTabOrder(const QList<QWidget*>& order, const QWidget* focused, bool forward);
