/*
 * One name serves as both object name and accessible name.
 */
#include "window/Panel.h"

TPanel::TPanel(const QString& componentName, QWidget* parent) : QFrame(parent)
{
    setObjectName(componentName);
    setAccessibleName(componentName);
}
