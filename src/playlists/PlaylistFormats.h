#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <span>

// One playlist format: the signs that name it and the parser that reads
// it. A new format is one row in PlaylistFormats() and one parser file.
struct TPlaylistFormat {
    // As people call it ("PLS"); shown in test failures.
    const char* name = "";
    // Endings of an address's path (lower case, without the dot). Only a
    // hint: the first bytes and the Content-Type come before it.
    QStringList extensions = {};
    // Content-Types that announce it (lower case, without parameters).
    QByteArrayList contentTypes = {};
    // Magic, either how its text begins (letter case ignored, after a
    // byte-order mark and white space) ...
    QByteArray textStart = {};
    // ... or, for markup, the local name of the root element (lower case).
    QByteArray xmlRoot = {};
    // Text whose first line is an address ("scheme://...") is taken for
    // this format even without another sign. At most one format says so.
    bool plainAddressList = false;
    // The entries, as written, in order.
    QStringList (*parse)(const QByteArray& bytes) = nullptr;
    // When set, a body of this shape may still be a stream (HLS is M3U with
    // #EXT-X- tags): the verdict waits for the whole body and asks this.
    bool (*isStream)(const QByteArray& wholeBody) = nullptr;
};

// Every format the program knows. Signs are unique across rows.
std::span<const TPlaylistFormat> PlaylistFormats();

// The first format that `matches`, or null.
template <typename Predicate>
const TPlaylistFormat* FindPlaylistFormat(Predicate matches)
{
    for (const TPlaylistFormat& format : PlaylistFormats())
        if (matches(format))
            return &format;
    return nullptr;
}

// The format a Content-Type's media type (lower case, without parameters)
// announces, or null.
const TPlaylistFormat* FormatOfContentType(QByteArrayView mediaType);

// The format the ending of the address's path names, or null.
const TPlaylistFormat* FormatOfExtension(const QUrl& address);

// Whether the address, by its ending alone, names a playlist: such an
// address goes to the resolver without the engine's failed try first (the
// engine reads no playlist).
bool NamesPlaylistFormat(const QString& address);
