#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

enum class TPlaylistKind { Pls, M3u, Asx, AsfReference, Xspf };

// The entries of a playlist of the given kind, as written, in order.
QStringList ParsePlaylist(TPlaylistKind kind, const QByteArray& bytes);

// An entry as an absolute address: relative entries are taken against the
// address the playlist came from, absolute ones stay as given. Empty when
// the entry cannot be read as an address at all or holds control characters.
QString ResolvePlaylistEntry(const QString& entry, const QUrl& playlistUrl);
