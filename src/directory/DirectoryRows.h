#pragma once
#include "directory/ProfileReader.h"
#include "text/TextDecoding.h"

#include <QString>
#include <array>
#include <string>
#include <string_view>
#include <vector>

// What a row of the station list does when activated; the value is also the
// row's image index in the list's icons.
enum class TRowKind : int { Station = 0, Heading = 1, Link = 2 };

struct TDirectoryRow {
    std::string captionBytes; // the entry's name as in the file ("• " put before LINKS names)
    QString caption;          // the same, decoded and cut for the screen (CaptionForDisplay)
    QString address;          // the value up to the first '|', '#' turned back into '='
    TRowKind kind = TRowKind::Station;
};

// The list sections in the order the full list shows them.
inline constexpr std::array<std::string_view, 9> kDirectorySections = {"LINKS", "Kavora", "BiH", "CG",    "CRO",
                                                                       "MK",    "SLO",    "SRB", "OSTALI"};

// Heading for a caption starting with the currency sign, link for one
// starting with the bullet (single bytes 0xA4 / 0x95, or their UTF-8 forms in
// a UTF-8 file), station otherwise.
TRowKind RowKindOf(std::string_view captionBytes, TTextEncoding encoding);

// Captions longer than this are cut: no column shows that much, and laying
// out a name of megabytes stalls every repaint of the list.
inline constexpr qsizetype kMaxCaptionLength = 1000;

// The name decoded for the screen; a longer one than kMaxCaptionLength keeps
// its first characters and ends in "…", at most kMaxCaptionLength in all.
QString CaptionForDisplay(std::string_view captionBytes, TTextEncoding encoding);

// A row as the file's bytes give it, not yet decoded: what the list keeps.
struct TRowBytes {
    std::string caption; // the entry's name ("• " put before LINKS names), at most kMaxCaptionBytes
    std::string address; // the value up to the first '|', '#' turned back into '='
    TRowKind kind = TRowKind::Station;
};

// No caption is read past this many bytes: no character takes more than four,
// so it holds more characters than CaptionForDisplay keeps.
inline constexpr std::size_t kMaxCaptionBytes = 4 * std::size_t(kMaxCaptionLength + 1);

// The entry "name=value" of `section`, given as its name and value, turned
// into `row`, whose buffers are reused.
void ReadRowBytes(std::string_view name, std::string_view value, std::string_view section, TTextEncoding encoding,
                  TRowBytes& row);

// One entry text "name=value" of `section` turned into a row.
TDirectoryRow RowFromEntry(std::string_view entry, std::string_view section, TTextEncoding encoding);

// All rows of one section, in file order.
std::vector<TDirectoryRow> SectionRows(const TProfileFile& file, std::string_view section, TTextEncoding encoding);
