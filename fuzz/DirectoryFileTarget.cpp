#include "FuzzTargets.h"

#include "directory/DirectoryRows.h"
#include "directory/ExtractField.h"
#include "directory/ProfileReader.h"
#include "directory/ServerNotices.h"
#include "text/TextDecoding.h"

#include <string>
#include <vector>

namespace {

bool IsBlank(char c) { return (c >= '\x09' && c <= '\x0D') || c == '\x1A' || c == ' '; }

std::string AsciiUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return upper;
}

void CheckEntries(const TProfileFile& file, std::string_view section, bool hasNul)
{
    const std::vector<std::string> entries = file.ReadSectionValues(section);
    // Section names match without the letter case of A-Z.
    FUZZ_CHECK(file.ReadSectionValues(AsciiUpper(section)) == entries);

    std::vector<std::string> seenKeys;
    for (const std::string& entry : entries) {
        // One line each, cut at a NUL; a key that is neither empty nor padded
        // (a NUL cuts a key after its blanks were trimmed, so one may end it).
        FUZZ_CHECK(entry.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        const auto equals = entry.find('=');
        FUZZ_CHECK(equals != std::string::npos && equals > 0);
        const std::string_view key = std::string_view(entry).substr(0, equals);
        FUZZ_CHECK(!IsBlank(key.front()));
        FUZZ_CHECK(hasNul || !IsBlank(key.back()));

        // A lookup of the key finds the first entry of that name.
        const std::string upperKey = AsciiUpper(key);
        bool first = true;
        for (const std::string& seen : seenKeys)
            first = first && seen != upperKey;
        if (first) {
            seenKeys.push_back(upperKey);
            FUZZ_CHECK(file.ReadString(section, key, "\x01missing") == entry.substr(equals + 1));
        }
    }
}

void CheckRows(const TProfileFile& file, std::string_view section, TTextEncoding encoding)
{
    // The list keeps each row as its bytes, read from the entry's name and
    // value in place: the same row as one read from the entry's text.
    const std::vector<TDirectoryRow> rows = SectionRows(file, section, encoding);
    const TProfileFile::TEntryRange range = file.SectionEntries(section);
    FUZZ_CHECK(range.count == rows.size());
    TRowBytes bytes;
    for (std::size_t i = 0; i < range.count && i < rows.size(); ++i) {
        const TProfileFile::TEntryView entry = file.EntryAt(range.first + i);
        ReadRowBytes(entry.key, entry.value, section, encoding, bytes);
        FUZZ_CHECK(bytes.caption == rows[i].captionBytes.substr(0, kMaxCaptionBytes));
        FUZZ_CHECK(DecodeText(bytes.address, encoding) == rows[i].address);
        FUZZ_CHECK(bytes.kind == rows[i].kind);
    }
    for (const TDirectoryRow& row : rows) {
        FUZZ_CHECK(row.kind == RowKindOf(row.captionBytes, encoding));
        FUZZ_CHECK(section != "LINKS" || row.kind == TRowKind::Link);
        FUZZ_CHECK(row.captionBytes.find('=') == std::string::npos);
        // '#' stands for '=' and the address ends before the first '|'.
        FUZZ_CHECK(!row.address.contains(QLatin1Char('#')));
        FUZZ_CHECK(!row.address.contains(QLatin1Char('|')));
    }
}

void CheckClientLength(const std::string& text)
{
    constexpr int kAvailable = 1600;
    try {
        const int length = ClientLengthFromText(text, kAvailable);
        // As given where the desktop holds it (60 stays 60); never nothing or more.
        FUZZ_CHECK(length >= 1 && length <= kAvailable);
    } catch (const TConvertError&) {
        // Not a number: reported to the user, the built-in size stays.
    }
}

} // namespace

// A whole directory file, read the way the start-up reads it: the settings of
// "INFO", then the rows of every list section.
void FuzzDirectoryFile(std::string_view bytes)
{
    const TProfileFile file = TProfileFile::FromBytes(bytes);
    const TTextEncoding encoding = DetectDirectoryEncoding(file.Bytes());

    for (const char* key : {"Verzija", "Info", "Poruka", "Visina", "Sirina"}) {
        const std::string value = file.ReadString("INFO", key);
        FUZZ_CHECK(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        (void)DecodeText(value, encoding);
    }
    CheckClientLength(file.ReadString("INFO", "Visina"));
    CheckClientLength(file.ReadString("INFO", "Sirina"));
    (void)VersionNoticeNeeded(file.ReadString("INFO", "Verzija"), "v1.1");

    const bool hasNul = bytes.find('\0') != std::string_view::npos;
    CheckEntries(file, "INFO", hasNul);
    for (std::string_view section : kDirectorySections) {
        CheckEntries(file, section, hasNul);
        CheckRows(file, section, encoding);
    }
}
