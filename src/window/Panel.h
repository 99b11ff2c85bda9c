#pragma once
#include <QFrame>

// A skinned panel of the window (the bars and the two halves). Screen readers
// see it as a pane that groups controls, not as a window of its own.
class TPanel : public QFrame {
    Q_OBJECT
public:
    TPanel(const QString& componentName, QWidget* parent);
};
