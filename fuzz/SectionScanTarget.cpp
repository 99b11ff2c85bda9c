#include "FuzzTargets.h"

#include <algorithm>

#include "directory/DirectoryRows.h"
#include "directory/DownloadToFile.h"
#include "directory/ProfileReader.h"

namespace {

bool IsBlank(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool IsOwnSection(std::string_view name)
{
    auto same = [name](std::string_view own) {
        if (own.size() != name.size())
            return false;
        for (size_t i = 0; i < own.size(); ++i)
            if (FoldCase(own[i]) != FoldCase(name[i]))
                return false;
        return true;
    };
    if (same("INFO"))
        return true;
    for (std::string_view section : kDirectorySections)
        if (same(section))
            return true;
    return false;
}

// Whether the bytes hold a header line of one of the directory's sections,
// decided line by line from the reader's rules (a leading byte-order mark
// skipped, any CR/LF ends a line, blanks before the "[", the name up to the
// last "]" trimmed and cut at a NUL): written separately so that the
// download's byte-by-byte scan is checked against it.
bool HoldsOwnHeader(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
        std::string_view line = Trimmed(bytes.substr(pos, end - pos));
        const size_t close = line.rfind(']');
        if (line.starts_with('[') && close != std::string_view::npos) {
            std::string_view name = Trimmed(line.substr(1, close - 1));
            name = name.substr(0, name.find('\0'));
            if (IsOwnSection(name))
                return true;
        }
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
    FUZZ_CHECK(scan.Found() == HoldsOwnHeader(body));
    FUZZ_CHECK(scan.Found() == HoldsDirectorySection(body));

    // A body the download would refuse is one the reader finds nothing in.
    if (!scan.Found()) {
        const TProfileFile file = TProfileFile::FromBytes(body);
        FUZZ_CHECK(file.ReadSectionValues("INFO").empty());
        for (std::string_view section : kDirectorySections)
            FUZZ_CHECK(file.ReadSectionValues(section).empty());
    }
}
