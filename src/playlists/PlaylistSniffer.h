#pragma once
#include "playlists/Playlist.h"

#include <QByteArray>
#include <QUrl>

enum class TSniffVerdict {
    NotPlaylist, // a stream (or anything else): hand the address on as it is
    Playlist,    // read the whole body and parse it as `kind`
    NeedMore,    // the bytes so far do not tell yet
};

struct TPlaylistSniff {
    TSniffVerdict verdict = TSniffVerdict::NeedMore;
    TPlaylistKind kind = TPlaylistKind::M3u; // when verdict is Playlist
};

// Whether a response is a playlist, and which kind. `contentType` is the
// Content-Type header as received (may be empty), `head` the body's first
// bytes received so far, `complete` whether head is the whole body. The
// first bytes decide where they can; an audio or video Content-Type decides
// before any byte; the extension of `address` is only a hint for bodies
// that carry no signature (plain M3U). An M3U is only confirmed once
// complete, because HLS (#EXT-X- tags) is a stream, not a playlist.
TPlaylistSniff SniffPlaylist(const QByteArray& contentType, const QByteArray& head, bool complete,
                             const QUrl& address = {});
