/*
 * Puts itself in front of event delivery as a filter on the application object; whatever OnMessage
 * leaves in `handled` decides whether the event goes on.
 */
#include "window/ApplicationEvents.h"

#include <QCoreApplication>

TApplicationEvents::TApplicationEvents(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

TApplicationEvents::~TApplicationEvents()
{
    // The application object may be gone before this one.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TApplicationEvents::eventFilter(QObject* target, QEvent* event)
{
    bool handled = false;
    if (OnMessage)
        OnMessage(target, event, handled);
    return handled;
}
