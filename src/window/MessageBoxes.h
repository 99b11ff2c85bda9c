#pragma once
#include <QString>

class QWidget;

// Modal message boxes captioned with the application title, with one OK button.
class TMessageBoxes {
public:
    virtual ~TMessageBoxes() = default;
    virtual void ShowMessage(const QString& text) = 0;
    virtual void ShowError(const QString& text) = 0;
};

class TModalMessageBoxes : public TMessageBoxes {
public:
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
};
