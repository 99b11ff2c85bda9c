#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Text helpers shared by the playlist parsers. Playlists come from the
// network: these never assume an encoding, a line ending or a size.

// UTF-16 after a UTF-16 byte-order mark (Windows tools write ASX so),
// else UTF-8 when the bytes are valid UTF-8, else Latin-1 (old tools wrote
// playlists in the local code page); a leading BOM is dropped.
QString DecodePlaylistText(const QByteArray& bytes);

// Lines split on CR LF, LF or CR, each trimmed.
QStringList PlaylistLines(const QString& text);

// The values of "<prefix>N=value" lines (prefix ignoring letter case, N a
// positive number), ordered by N; the first line wins when N repeats.
// Used by the INI-shaped formats (PLS "FileN", ASF reference "RefN").
QStringList NumberedValues(const QByteArray& bytes, const QString& prefix);

// Replaces the XML character references (&amp; &#38; &#x26; ...) in text
// taken from markup; unknown or malformed references stay as they are.
QString DecodeXmlEntities(const QString& text);
