#pragma once
#include <QString>
#include <QWidget>

class TEffectLabel;

// How the window shows itself to screen readers (AT-SPI on Linux). Qt's own
// choices leave a screen reader deaf here: a plain top-level widget is a
// "filler" and a QFrame a "frame", which Orca takes for an inactive window of
// its own, dropping every focus event from the controls inside it. Installed
// once for the application, before the first window is made:
// - the main window is a frame named by its title;
// - a panel (TPanel) is a pane;
// - a label made as a link (TClickLabel::Link) is a link with a press action;
// - an announcer (TAnnouncer) is a notification, which Orca speaks each time
//   it appears.
void InstallAccessibility();

// The name of the button that hides and shows the station list, which
// shows only "<" or ">".
QString StationListToggleName(bool listShown);

// Speaks what a label says whenever its text changes, while the window is
// active; the label itself keeps out of the keyboard's way. An empty text
// says nothing. Invisible, and a child of the label's parent.
class TAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit TAnnouncer(TEffectLabel& label);
    void Announce(const QString& text);
};
