#pragma once
#include <QObject>

class QWidget;

// The window's skin: a style sheet from the resources, applied to the window.
class TSkinManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void Apply(QWidget& window) const;
};
