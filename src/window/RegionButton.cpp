#include "window/RegionButton.h"

TRegionButton::TRegionButton(const QString& componentName, QWidget* parent) : QPushButton(componentName, parent)
{
    setObjectName(componentName); // its caption, and the section it selects
    setCheckable(true);
}
