#pragma once
#include <QPushButton>

// A region button: latched while the list shows its region, at most one of
// the seven at a time. Screen readers meet the seven as radio buttons of one
// group (their bar), named by their captions, the latched one checked;
// a checkable push button would be a check box.
class TRegionButton : public QPushButton {
    Q_OBJECT
public:
    TRegionButton(const QString& componentName, QWidget* parent);
};
