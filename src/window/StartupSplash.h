#pragma once
#include <QFrame>

// What the listener sees while the program starts and waits for the
// directory server: a small window with the logo and "Ucitavanje liste
// stanica...", and the busy cursor over the desktop. Both go as soon as the
// program shows any other window: a message box of the start-up, or the main
// window.
//
// The listener may close it (the window manager's close, Ctrl+Q) to leave a
// start-up that waits for the server; it then says Closed.
class TStartupSplash : public QFrame {
    Q_OBJECT
public:
    TStartupSplash();
    ~TStartupSplash() override;

    // Shows it and returns once it is on the screen (or after a short wait
    // when the display does not say).
    void ShowNow();
    // Hides it and gives the cursor back.
    void Finish();

signals:
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool cursorSet_ = false;
};
