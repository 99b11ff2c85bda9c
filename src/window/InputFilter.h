#pragma once
class QObject;
class QEvent;
class QWidget;

// Whether an event is dropped before it reaches its target: Ctrl+N anywhere,
// and right-button presses and double clicks on the page below `webPane`.
bool ShouldDropEvent(const QObject* target, const QEvent* event, const QWidget* webPane);
