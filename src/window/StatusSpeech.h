#pragma once
#include "playback/Player.h"

#include <QStringList>

// The spoken word for a station stopped by the listener.
QString StoppedText();

// What a screen reader is told of a status change beyond the status line
// (whose own changes are said as they come): a new now-playing title, once;
// "Zaustavljeno" when a station that sounded or was on its way stops, where
// the line goes empty and would say nothing.
QStringList SpokenOnStatusChange(const TPlayerStatus& before, const TPlayerStatus& now);
