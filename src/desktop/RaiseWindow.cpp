/*
 * Shows the window at normal size, then raises it and requests focus.
 */
#include "desktop/RaiseWindow.h"

#include <QWidget>

void RaiseWindow(QWidget& window)
{
    window.showNormal();
    window.raise();
    window.activateWindow();
}
