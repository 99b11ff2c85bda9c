#pragma once
#include <QString>
#include <QUrl>

// An entry as an absolute address: relative entries are taken against the
// address the playlist came from, absolute ones stay as given. Empty when
// the entry cannot be read as an address at all or holds control characters.
QString ResolvePlaylistEntry(const QString& entry, const QUrl& playlistUrl);
