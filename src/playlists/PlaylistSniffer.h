#pragma once
#include "playlists/PlaylistFormats.h"

#include <QByteArray>
#include <QUrl>

enum class TSniffVerdict {
    NotPlaylist, // a stream (or anything else): hand the address on as it is
    Playlist,    // read the whole body and parse it as `format`
    NeedMore,    // the bytes so far do not tell yet
};

struct TPlaylistSniff {
    TSniffVerdict verdict = TSniffVerdict::NeedMore;
    const TPlaylistFormat* format = nullptr; // when verdict is Playlist
};

// Whether a response is a playlist, and of which format; the signs are
// those of the rows of PlaylistFormats(). `contentType` is the Content-Type
// header as received (may be empty), `head` the body's first bytes received
// so far, `complete` whether head is the whole body. The first bytes decide
// where they can; an audio or video Content-Type decides before any byte;
// the extension of `address` is only a hint for bodies that carry no
// signature (plain M3U). A format whose bodies may still be streams is only
// confirmed once complete: HLS (#EXT-X- tags) is M3U-shaped but a stream.
TPlaylistSniff SniffPlaylist(const QByteArray& contentType, const QByteArray& head, bool complete,
                             const QUrl& address = {});
