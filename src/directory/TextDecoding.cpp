/*
 * Turns bytes into QString by a given encoding, or, for titles, by one picked from the bytes
 * themselves.
 */
#include "TextDecoding.h"

// Placeholder decoding; the Windows-1250 table follows.
bool IsValidUtf8(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8() == QByteArray(bytes.data(), qsizetype(bytes.size())); }
TTextEncoding DetectDirectoryEncoding(std::string_view) { return TTextEncoding::Windows1250; }
QString DecodeWindows1250(std::string_view bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }
QString DecodeText(std::string_view bytes, TTextEncoding e)
{
    return e == TTextEncoding::Utf8 ? QString::fromUtf8(bytes.data(), qsizetype(bytes.size())) : DecodeWindows1250(bytes);
}
// Bytes C3 A9 survive the round trip and decode as UTF-8; a lone E9 turns into U+FFFD, comes back
// different and goes to DecodeWindows1250.
QString DecodeTitle(std::string_view bytes) { return DecodeText(bytes, IsValidUtf8(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Windows1250); }
