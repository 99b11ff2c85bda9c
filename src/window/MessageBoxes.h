#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QMessageBox;

// Message boxes captioned with the application title, with one OK button.
// Each is shown and the call returns; `closed` runs once the box is gone,
// answered by the listener or closed by the program.
class TMessageBoxes {
public:
    using TClosed = std::function<void()>;
    virtual ~TMessageBoxes() = default;
    virtual void ShowMessage(const QString& text, TClosed closed = {}) = 0;
    virtual void ShowError(const QString& text, TClosed closed = {}) = 0;
    // Closes every box still up, as OK would (the program is ending).
    virtual void CloseAll() = 0;
};

// Real boxes, modal to the listener (nothing else of the program takes input
// while one is up) without a nested event loop: the program's one loop runs
// on, so a termination request is still handled.
class TModalMessageBoxes : public TMessageBoxes {
public:
    ~TModalMessageBoxes() override;
    void ShowMessage(const QString& text, TClosed closed = {}) override;
    void ShowError(const QString& text, TClosed closed = {}) override;
    void CloseAll() override;

private:
    void Show(bool error, const QString& text, TClosed closed);
    QList<QPointer<QMessageBox>> shown_;
};
