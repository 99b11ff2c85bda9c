#pragma once
#include <QString>
#include <string_view>

// How the bytes of a directory file are shown on screen.
enum class TTextEncoding { Windows1250, Utf8 };

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// UTF-8 when the file is valid UTF-8 and holds at least one multi-byte
// sequence; Windows-1250 (the region's code page) otherwise.
TTextEncoding DetectDirectoryEncoding(std::string_view fileBytes);

// Bytes the code page leaves undefined (81 83 88 90 98) become U+FFFD.
QString DecodeWindows1250(std::string_view bytes);
QString DecodeText(std::string_view bytes, TTextEncoding encoding);

// A title from a stream (ICY StreamTitle, a tag), which comes without a file
// to decide by: UTF-8 when valid, else Windows-1250.
QString DecodeStreamTitle(std::string_view bytes);
