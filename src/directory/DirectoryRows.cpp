#include "directory/DirectoryRows.h"

#include "directory/ExtractField.h"

#include <algorithm>

TRowKind RowKindOf(std::string_view caption, TTextEncoding encoding)
{
    const bool utf8 = encoding == TTextEncoding::Utf8;
    // The single bytes are tested in UTF-8 files too, where valid text cannot start with them.
    if (caption.starts_with('\xA4') || (utf8 && caption.starts_with("\xC2\xA4")))
        return TRowKind::Heading;
    if (caption.starts_with('\x95') || (utf8 && caption.starts_with("\xE2\x80\xA2")))
        return TRowKind::Link;
    return TRowKind::Station;
}

QString CaptionForDisplay(std::string_view captionBytes, TTextEncoding encoding)
{
    // No character takes more than four bytes, so this much holds more
    // characters than are shown, and the rest need not be decoded at all.
    QString caption = DecodeText(captionBytes.substr(0, kMaxCaptionBytes), encoding);
    if (caption.size() <= kMaxCaptionLength)
        return caption;
    qsizetype keep = kMaxCaptionLength - 1;
    if (caption.at(keep - 1).isHighSurrogate())
        --keep; // never half a character
    caption.truncate(keep);
    caption += QChar(0x2026);
    return caption;
}

void ReadRowBytes(std::string_view name, std::string_view value, std::string_view section, TTextEncoding encoding,
                  TRowBytes& row)
{
    // As ExtractField cuts "name=value": the name holds no '=' (the reader
    // splits at the first), the value ends at its own first '=', the address
    // at the value's first '|'.
    row.caption.clear();
    if (section == "LINKS")
        row.caption = encoding == TTextEncoding::Utf8 ? "\xE2\x80\xA2 " : "\x95 ";
    row.caption.append(name.substr(0, kMaxCaptionBytes - std::min(row.caption.size(), kMaxCaptionBytes)));
    row.kind = RowKindOf(row.caption, encoding);
    const std::string_view field = value.substr(0, value.find('='));
    row.address.assign(field.substr(0, field.find('|')));
    std::replace(row.address.begin(), row.address.end(), '#', '=');
}

TDirectoryRow RowFromEntry(std::string_view entry, std::string_view section, TTextEncoding encoding)
{
    TDirectoryRow row;
    row.captionBytes = ExtractField(entry, 0, '=');
    // Has to come before RowKindOf(), which sees the bullet and makes the row a Link.
    if (section == "LINKS")
        row.captionBytes.insert(0, encoding == TTextEncoding::Utf8 ? "\xE2\x80\xA2 " : "\x95 ");
    std::string value = ExtractField(entry, 1, '=');
    // "Jazz=host/?id#5|x" gives the address "host/?id=5".
    std::replace(value.begin(), value.end(), '#', '=');
    row.kind = RowKindOf(row.captionBytes, encoding);
    row.caption = CaptionForDisplay(row.captionBytes, encoding);
    row.address = DecodeText(ExtractField(value, 0, '|'), encoding);
    return row;
}

std::vector<TDirectoryRow> SectionRows(const TProfileFile& file, std::string_view section, TTextEncoding encoding)
{
    const std::vector<std::string> entries = file.ReadSectionValues(section);
    std::vector<TDirectoryRow> rows;
    rows.reserve(entries.size());
    for (const std::string& entry : entries)
        rows.push_back(RowFromEntry(entry, section, encoding));
    return rows;
}
