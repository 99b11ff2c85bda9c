#pragma once
#include <QByteArray>
#include <QStringList>

// An M3U playlist, plain or extended (#EXTM3U, #EXTINF): every line that
// is neither blank nor a "#" comment is an entry, in file order.
QStringList ParseM3u(const QByteArray& bytes);

// An HLS media or master playlist: M3U-shaped, with #EXT-X- tags. It is a
// stream for the engine, not a list of stations.
bool IsHlsPlaylist(const QByteArray& bytes);
