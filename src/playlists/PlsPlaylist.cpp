/*
 * Keeps only numbered File lines; "[playlist]" falls out for lack of "=".
 */
#include "playlists/PlsPlaylist.h"

#include "playlists/PlaylistText.h"

QStringList ParsePls(const QByteArray& bytes) { return NumberedValues(bytes, QStringLiteral("File")); }
