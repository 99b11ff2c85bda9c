#include "playlists/Playlist.h"

#include <algorithm>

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
