#pragma once
#include <QString>

class QWidget;

// The status line's tooltip as plain text: the now-playing title exactly as
// sent and under it the player's volume (0..100); without a title, the
// volume alone.
QString StatusToolTipText(const QString& title, int volume);

// The same as a tooltip shows it: never read as markup (a tooltip renders
// anything that looks like rich text).
QString StatusToolTip(const QString& title, int volume);

// Puts both on the status line: the tooltip for the mouse, the plain text as
// its accessible description (a screen reader would read the tooltip's
// markup aloud).
void ShowStatusToolTip(QWidget& statusLine, const QString& title, int volume);

// The volume (0..100) as the tooltip shows it and a screen reader says it:
// "Jacina zvuka: 55%".
QString VolumeText(int volume);
