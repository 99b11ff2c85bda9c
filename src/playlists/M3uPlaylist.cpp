/*
 * Works on the decoded text line by line: ParseM3u filters the lines into entries, IsHlsPlaylist
 * stops at the first HLS tag.
 */
#include "playlists/M3uPlaylist.h"

#include "playlists/PlaylistText.h"

QStringList ParseM3u(const QByteArray& bytes)
{
    QStringList entries;
    for (const QString& line : PlaylistLines(DecodePlaylistText(bytes))) {
        if (!line.isEmpty() && !line.startsWith(u'#'))
            entries << line;
    }
    return entries;
}

bool IsHlsPlaylist(const QByteArray& bytes)
{
    // #EXTM3U and #EXTINF alone do not count, as they lack the prefix.
    for (const QString& line : PlaylistLines(DecodePlaylistText(bytes))) {
        if (line.startsWith(QLatin1String("#EXT-X-"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
