#pragma once
#include "window/MessageBoxes.h"

#include <QApplication>
#include <exception>

QString ErrorText(const std::exception& error);

// Runs `action`; an exception it throws is reported through `boxes`.
// Returns whether it ran to its end.
template <typename Action>
bool RunReportingErrors(TMessageBoxes& boxes, Action&& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        boxes.ShowError(ErrorText(error));
    }
    return false;
}

// The application object: an exception that escapes an event handler is
// shown in a message box with its text, and the program goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    void SetMessageBoxes(TMessageBoxes* boxes) { boxes_ = boxes; }

private:
    TMessageBoxes* boxes_ = nullptr;
};
