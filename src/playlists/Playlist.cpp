#include "playlists/Playlist.h"

#include "playlists/AsfReference.h"
#include "playlists/AsxPlaylist.h"
#include "playlists/M3uPlaylist.h"
#include "playlists/PlsPlaylist.h"
#include "playlists/XspfPlaylist.h"

#include <algorithm>

QStringList ParsePlaylist(TPlaylistKind kind, const QByteArray& bytes)
{
    switch (kind) {
    case TPlaylistKind::Pls:
        return ParsePls(bytes);
    case TPlaylistKind::M3u:
        return ParseM3u(bytes);
    case TPlaylistKind::Asx:
        return ParseAsx(bytes);
    case TPlaylistKind::AsfReference:
        return ParseAsfReference(bytes);
    case TPlaylistKind::Xspf:
        return ParseXspf(bytes);
    }
    return {};
}

QString ResolvePlaylistEntry(const QString& entry, const QUrl& playlistUrl)
{
    // A control character has no place in an address; it would only split
    // or hide what the engine is given.
    if (std::any_of(entry.begin(), entry.end(), [](QChar c) { return c < u' ' || c == u'\x7f'; }))
        return {};
    const QUrl url(entry);
    if (!url.isValid())
        return {};
    if (!url.isRelative())
        return entry;
    const QUrl resolved = playlistUrl.resolved(url);
    return resolved.isValid() ? resolved.toString() : QString();
}
