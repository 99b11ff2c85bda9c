/*
 * Keeps the table that ties each playlist format's signs to its parser, and looks rows up by media
 * type or by address ending. Both lookups go through FindPlaylistFormat, which takes the first
 * matching row, and both give null when nothing matches. A row with empty lists, such as the ASF
 * reference, can never come out of either.
 */
#include "playlists/PlaylistFormats.h"

#include "playlists/AsfReference.h"
#include "playlists/AsxPlaylist.h"
#include "playlists/M3uPlaylist.h"
#include "playlists/PlsPlaylist.h"
#include "playlists/RamPlaylist.h"
#include "playlists/XspfPlaylist.h"

#include <algorithm>

std::span<const TPlaylistFormat> PlaylistFormats()
{
    // Built on the first call and kept until the program ends, so the span and the row pointers
    // the lookups return stay valid.
    static const TPlaylistFormat formats[] = {
        {.name = "PLS",
         .extensions = {QStringLiteral("pls")},
         .contentTypes = {"audio/x-scpls", "audio/scpls", "application/pls+xml"},
         .textStart = "[playlist]",
         .parse = ParsePls},
        {.name = "M3U",
         .extensions = {QStringLiteral("m3u"), QStringLiteral("m3u8")},
         .contentTypes = {"audio/x-mpegurl", "audio/mpegurl", "application/x-mpegurl", "application/vnd.apple.mpegurl",
                          "audio/x-m3u", "audio/m3u"},
         .textStart = "#EXTM3U",
         .plainAddressList = true,
         .parse = ParseM3u,
         .isStream = IsHlsPlaylist},
        {.name = "ASX",
         .extensions = {QStringLiteral("asx"), QStringLiteral("wax"), QStringLiteral("wvx")},
         .contentTypes = {"video/x-ms-asx", "audio/x-ms-wax", "video/x-ms-wax", "video/x-ms-wvx",
                          "application/x-ms-asx"},
         .xmlRoot = "asx",
         .parse = ParseAsx},
        // Served as video/x-ms-asf, like the ASF streams it points to, and
        // under the streams' own endings: only its first bytes tell.
        {.name = "ASF reference", .textStart = "[reference]", .parse = ParseAsfReference},
        // RealAudio metafiles: one address a line.
        {.name = "RAM",
         .extensions = {QStringLiteral("ram")},
         .contentTypes = {"audio/x-pn-realaudio"},
         .parse = ParseRam},
        {.name = "XSPF",
         .extensions = {QStringLiteral("xspf")},
         .contentTypes = {"application/xspf+xml"},
         .xmlRoot = "playlist",
         .parse = ParseXspf},
    };
    return formats;
}

const TPlaylistFormat* FormatOfContentType(QByteArrayView mediaType)
{
    return FindPlaylistFormat([mediaType](const TPlaylistFormat& format) {
        // The comparison is exact: "audio/x-scpls" finds PLS, while "Audio/X-Scpls" or a type with
        // "; charset=utf-8" behind it finds nothing.
        return std::any_of(format.contentTypes.begin(), format.contentTypes.end(),
                           [mediaType](const QByteArray& type) { return mediaType == type; });
    });
}

const TPlaylistFormat* FormatOfExtension(const QUrl& address)
{
    // The path leaves out query and fragment: "/listen.PLS?id=1" is tested as "/listen.pls" and
    // matches, but "/listen?file=a.pls" does not.
    const QString path = address.path().toLower();
    return FindPlaylistFormat([&path](const TPlaylistFormat& format) {
        return std::any_of(format.extensions.begin(), format.extensions.end(),
                           [&path](const QString& extension) { return path.endsWith(u'.' + extension); });
    });
}

bool NamesPlaylistFormat(const QString& address) { return FormatOfExtension(QUrl(address.trimmed())) != nullptr; }
