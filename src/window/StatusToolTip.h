#pragma once
#include <QString>

// The status line's tooltip: the now-playing title exactly as sent, never
// read as markup (a tooltip renders anything that looks like rich text), and
// under it the player's volume (0..100). Without a title, the volume alone.
QString StatusToolTip(const QString& title, int volume);

// The volume (0..100) as the tooltip shows it and a screen reader says it:
// "Jacina zvuka: 55%".
QString VolumeText(int volume);
