/*
 * Collects address lines until the stop line, which must match in letter case too, once trimmed.
 */
#include "playlists/RamPlaylist.h"

#include "playlists/PlaylistText.h"

QStringList ParseRam(const QByteArray& bytes)
{
    QStringList entries;
    for (const QString& line : PlaylistLines(DecodePlaylistText(bytes))) {
        if (line == QLatin1String("--stop--"))
            break;
        if (!line.isEmpty() && !line.startsWith(u'#'))
            entries << line;
    }
    return entries;
}
