#pragma once
#include "window/MessageBoxes.h"

#include <QFrame>
#include <memory>

// What the listener sees while the program starts and waits for the
// directory server: a small window with the logo and "Ucitavanje liste
// stanica...", and the busy cursor over the desktop. The start-up closes it
// before it shows anything else: its first message box, or the main window.
//
// The listener may close it (the window manager's close, Ctrl+Q) to leave a
// start-up that waits for the server; it then says Closed.
class TStartupSplash : public QFrame {
    Q_OBJECT
public:
    TStartupSplash();
    ~TStartupSplash() override;

    // Shows it in the middle of the screen under the busy cursor.
    void ShowNow();
    // Hides it and gives the cursor back; again, it does nothing.
    void Finish();

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool cursorSet_ = false;
};

// Message boxes that close `splash` before each of them is shown: the
// start-up's come before the main window.
class TBoxesAfterSplash : public TMessageBoxes {
public:
    TBoxesAfterSplash(std::unique_ptr<TMessageBoxes> boxes, TStartupSplash& splash);
    void ShowMessage(const QString& text, TClosed closed = {}) override;
    void ShowError(const QString& text, TClosed closed = {}) override;
    void CloseAll() override { boxes_->CloseAll(); }

private:
    const std::unique_ptr<TMessageBoxes> boxes_;
    TStartupSplash& splash_;
};
