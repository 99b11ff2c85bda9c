#pragma once
#include <QString>
#include <QWidget>

// How the window shows itself to screen readers (AT-SPI on Linux). Qt's own
// choices leave a screen reader deaf here: a plain top-level widget is a
// "filler" and a QFrame a "frame", which Orca takes for an inactive window of
// its own, dropping every focus event from the controls inside it. Installed
// once for the application, before the first window is made:
// - the main window (TRadio) is a frame named by its title;
// - a panel (TPanel) is a pane;
// - a label made as a link (TClickLabel::Link) is a link with a press action;
// - a region button (TRegionButton) is a radio button, checked while latched;
// - an announcer (TAnnouncer) is a notification, which Orca speaks each time
//   it appears.
void InstallAccessibility();

// The name of the button that hides and shows the station list, which
// shows only "<" or ">".
QString StationListToggleName(bool listShown);

// Says a text to screen readers unasked (what the status line now says, a
// new volume), while its window is active; an empty text says nothing.
// Invisible and never focused, so what it announces keeps out of the
// keyboard's way.
class TAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit TAnnouncer(QWidget* parent);
    void Announce(const QString& text);
};
