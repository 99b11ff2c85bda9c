#pragma once
#include "playback/Player.h"

#include <QString>
#include <QVariantMap>

// What the desktop's media controls are told, worked out from the player's
// state alone.

// "Playing" from the moment a station is asked for (connecting, retrying)
// until it stops or fails, so that PlayPause stops a station that is still
// connecting instead of starting it again; "Stopped" otherwise. A live
// stream has no "Paused".
QString MprisPlaybackStatus(TPlayState state);

// The current track under a track id that is new for every `track` number:
// the stream's title, or until there is one the station's name; the station
// as the album, and as the artist under a title. Empty station and title:
// no track.
QVariantMap MprisMetadata(int track, const QString& stationName, const QString& title);

// The desktop's volume (0..1, more than 1 taken as 1) to the player's 0..100.
int PlayerVolumeFromMpris(double volume);
double MprisVolumeFromPlayer(int volume);
