#include "FuzzTargets.h"

#include "directory/DirectoryRows.h"
#include "directory/DownloadToFile.h"
#include "directory/ProfileReader.h"

namespace {

bool IsBlank(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

// Whether the bytes hold a section header line, decided line by line from
// the reader's rules (a leading byte-order mark skipped, any CR/LF ends a
// line, blanks before the "[", a "]" later on the line, a NUL ends the
// line's text): written separately so that the download's byte-by-byte
// scan is checked against it.
bool HoldsHeader(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
        std::string_view line = bytes.substr(pos, end - pos);
        while (!line.empty() && IsBlank(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        line = line.substr(0, line.find('\0'));
        if (line.starts_with('[') && line.find(']') != std::string_view::npos)
            return true;
        pos = end + 1;
    }
    return false;
}

} // namespace

// Input: one byte for the block size the body arrives in, then the body.
void FuzzSectionScan(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const size_t block = 1 + static_cast<unsigned char>(bytes[0]) % 64;
    const std::string_view body = bytes.substr(1);

    TSectionHeaderScan scan;
    for (size_t at = 0; at < body.size(); at += block)
        scan.Feed(body.substr(at, block));
    FUZZ_CHECK(scan.Found() == HoldsHeader(body));

    // A body the download would refuse is one the reader finds nothing in.
    // (The reader still takes "[INFO<NUL>x]" for a header, which the scan
    // does not: such a file is refused and the last good copy stays.)
    if (!scan.Found() && body.find('\0') == std::string_view::npos) {
        const TProfileFile file = TProfileFile::FromBytes(body);
        FUZZ_CHECK(file.ReadSectionValues("INFO").empty());
        for (std::string_view section : kDirectorySections)
            FUZZ_CHECK(file.ReadSectionValues(section).empty());
    }
}
