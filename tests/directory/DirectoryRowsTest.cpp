/*
 * Checks how entries of a directory file become list rows: caption, address and kind. Single
 * entries go through RowFromEntry and ReadRowBytes, which must agree; long captions go through
 * CaptionForDisplay; whole files are opened, their encoding detected and their sections read in
 * the order of kDirectorySections. The encoding found for the file runs through all of it, because
 * the bytes that mark a heading or a link differ between Windows-1250 and UTF-8.
 */
#include "directory/DirectoryRows.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One entry as it stands in the file, with the row it must give. captionBytes is in the file's
// encoding and `caption` is the same name decoded for the screen.
struct TRowCase {
    const char* what;
    std::string entry;
    std::string section;
    TTextEncoding encoding;
    std::string captionBytes;
    QString caption;
    QString address;
    TRowKind kind;
};

constexpr auto k1250 = TTextEncoding::Windows1250;
constexpr auto kUtf8 = TTextEncoding::Utf8;

TEST(DirectoryRows, BuildsARowFromOneEntry)
{
    const std::string longAddress = "http://127.0.0.1:8000/" + std::string(5000, 's');
    // Traced for "Radio=stream?id#5|128k": the name ends at the equals sign, the bar drops "128k",
    // and the hash becomes "=", giving "stream?id=5". A second equals sign ends the value, so an
    // address has to write its own as hashes. In LINKS the bullet and a blank are put before the
    // name in the file's encoding and a marker already there is left as text; elsewhere the first
    // character decides the kind.
    const TRowCase cases[] = {
        {"LINKS entries become link rows", "Portal=example|x", "LINKS", k1250, "\x95 Portal", "• Portal", "example",
         TRowKind::Link},
        {"whatever their name begins with", "\xA4Portal=example", "LINKS", k1250, "\x95 \xA4Portal", "• ¤Portal",
         "example", TRowKind::Link},
        {"with a UTF-8 bullet in a UTF-8 file", "Portal=example", "LINKS", kUtf8, "\xE2\x80\xA2 Portal", "• Portal",
         "example", TRowKind::Link},
        {"only the exact name LINKS", "Portal=example", "Links", k1250, "Portal", "Portal", "example",
         TRowKind::Station},
        {"heading on the raw byte", "\xA4Sarajevo=", "BiH", k1250, "\xA4Sarajevo", "¤Sarajevo", "", TRowKind::Heading},
        {"link on the raw byte", "\x95Web=http://a", "SRB", k1250, "\x95Web", "•Web", "http://a", TRowKind::Link},
        {"heading in UTF-8", "\xC2\xA4Sarajevo=", "BiH", kUtf8, "\xC2\xA4Sarajevo", "¤Sarajevo", "", TRowKind::Heading},
        {"link in UTF-8", "\xE2\x80\xA2Web=http://a", "BiH", kUtf8, "\xE2\x80\xA2Web", "•Web", "http://a",
         TRowKind::Link},
        {"UTF-8 forms mean nothing in a Windows-1250 file", "\xC2\xA4X=a", "BiH", k1250, "\xC2\xA4X", "Â¤X", "a",
         TRowKind::Station},
        {"the markers count only first", "Radio \xA4=a", "BiH", k1250, "Radio \xA4", "Radio ¤", "a", TRowKind::Station},
        {"empty caption is a station", "=a", "BiH", k1250, "", "", "a", TRowKind::Station},
        {"hash becomes equals, bar ends the address", "Radio=stream?id#5|128k", "BiH", k1250, "Radio", "Radio",
         "stream?id=5", TRowKind::Station},
        {"several hashes", "Radio One=mms#x?a#1&b#2", "CG", k1250, "Radio One", "Radio One", "mms=x?a=1&b=2",
         TRowKind::Station},
        {"an equals sign in the value ends it", "Radio=a=b", "CG", k1250, "Radio", "Radio", "a", TRowKind::Station},
        {"long addresses read whole", "Radio=" + longAddress + "|128k", "MK", k1250, "Radio", "Radio",
         QString::fromStdString(longAddress), TRowKind::Station},
        {"Windows-1250 letters",
         "\x8A"
         "tampa \xE8\xE6\xF0\x9A\x9E=a",
         "SLO", k1250,
         "\x8A"
         "tampa \xE8\xE6\xF0\x9A\x9E",
         "Štampa čćđšž", "a", TRowKind::Station},
    };
    for (const TRowCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TDirectoryRow row = RowFromEntry(c.entry, c.section, c.encoding);
        EXPECT_EQ(row.captionBytes, c.captionBytes);
        EXPECT_EQ(row.caption, c.caption);
        EXPECT_EQ(row.address, c.address);
        EXPECT_EQ(row.kind, c.kind);
        // The list keeps the same row as its bytes, from the entry's name and value.
        const std::size_t equals = c.entry.find('=');
        // Filled with leftovers to show that the call overwrites the fields: "=a" must leave an
        // empty caption, and a heading an empty address.
        TRowBytes bytes{"stale", "stale", TRowKind::Heading};
        // Split at the first equals sign: "Radio=a=b" passes "a=b", and ReadRowBytes itself must
        // end the value at the next one. The test for npos matters because npos + 1 wraps to 0,
        // which would pass the whole entry as its value.
        ReadRowBytes(std::string_view(c.entry).substr(0, equals),
                     equals == std::string::npos ? std::string_view() : std::string_view(c.entry).substr(equals + 1),
                     c.section, c.encoding, bytes);
        EXPECT_EQ(bytes.caption, c.captionBytes);
        EXPECT_EQ(DecodeText(bytes.address, c.encoding), c.address);
        EXPECT_EQ(bytes.kind, c.kind);
    }
}

// Names longer than the list can show are cut for the screen, never inside
// a character; the name's bytes stay whole.
TEST(DirectoryRows, CutsCaptionsTooLongForTheScreen)
{
    // One UTF-16 unit, and it counts towards kMaxCaptionLength: a cut caption keeps at most
    // kMaxCaptionLength - 1 units before it.
    const QString ellipsis(QChar(0x2026));
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // one character, two UTF-16 units
    struct TCutCase {
        const char* what;
        std::string bytes;
        TTextEncoding encoding;
        QString caption;
    };
    // Lengths count UTF-16 units, not bytes. With kMaxCaptionLength - 2 letters before the clef,
    // its first half would be the last unit kept, so the whole clef goes and the result is one
    // unit short of the limit. With one letter less, both halves fit and the ellipsis fills the
    // last place.
    const TCutCase cases[] = {
        {"as long as the list shows stays whole", std::string(kMaxCaptionLength, 'a'), k1250,
         QString(kMaxCaptionLength, 'a')},
        {"one more is cut, with the ellipsis", std::string(kMaxCaptionLength + 1, 'a'), k1250,
         QString(kMaxCaptionLength - 1, 'a') + ellipsis},
        {"four mebibytes", std::string(4 << 20, 'a'), k1250, QString(kMaxCaptionLength - 1, 'a') + ellipsis},
        {"Windows-1250 letters", std::string(2000, '\x9A'), k1250,
         QString(kMaxCaptionLength - 1, QChar(0x0161)) + ellipsis},
        {"two-byte UTF-8 letters",
         [] {
             std::string s;
             for (int i = 0; i < 3000; ++i)
                 s += "\xC5\xA1";
             return s;
         }(),
         kUtf8, QString(kMaxCaptionLength - 1, QChar(0x0161)) + ellipsis},
        {"a character beyond the first plane is not split",
         std::string(kMaxCaptionLength - 2, 'a') + "\xF0\x9D\x84\x9E" + "bc", kUtf8,
         QString(kMaxCaptionLength - 2, 'a') + ellipsis},
        {"and kept whole where it fits", std::string(kMaxCaptionLength - 3, 'a') + "\xF0\x9D\x84\x9E" + "bc", kUtf8,
         QString(kMaxCaptionLength - 3, 'a') + clef + ellipsis},
    };
    for (const TCutCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CaptionForDisplay(c.bytes, c.encoding), c.caption);
        // The same name as part of an entry: the cut must touch neither captionBytes nor the
        // address after it.
        const TDirectoryRow row = RowFromEntry(c.bytes + "=http://a", "BiH", c.encoding);
        EXPECT_EQ(row.caption, c.caption);
        EXPECT_EQ(row.captionBytes, c.bytes);
        EXPECT_EQ(row.address, QStringLiteral("http://a"));
    }
}

// Holds no caption bytes, as those differ between the two files while the decoded text must not.
struct TExpectedRow {
    QString caption;
    QString address;
    TRowKind kind;
};

// The same directory, once in Windows-1250 with CR LF line ends and once in
// UTF-8, must give the same rows.
TEST(DirectoryRows, ListsBothEncodingsOfADirectoryAlike)
{
    // In the order of kDirectorySections, then of the entries within a section, since that is how
    // the rows are gathered below.
    const std::vector<TExpectedRow> expected = {
        {"• Portal", "http://127.0.0.1/portal", TRowKind::Link},
        {"• Forum", "http://127.0.0.1/forum", TRowKind::Link},
        {"¤Kavora", "", TRowKind::Heading},
        {"Kavora Š", "http://127.0.0.1:8000/kavora?id=1", TRowKind::Station},
        {"¤Sarajevo", "", TRowKind::Heading},
        {"Radio Đak", "http://127.0.0.1:8000/dak", TRowKind::Station},
        {"Ćevap FM", "http://127.0.0.1:8000/cevap?a=1&b=2", TRowKind::Station},
        {"•Web čćđšž", "http://127.0.0.1/web", TRowKind::Link},
        {"Žar", "http://127.0.0.1:8000/zar", TRowKind::Station},
    };
    struct TFixture {
        const char* name;
        TTextEncoding encoding;
    };
    for (const TFixture fixture : {TFixture{"lista-1250.txt", k1250}, TFixture{"lista-utf8.txt", kUtf8}}) {
        SCOPED_TRACE(fixture.name);
        const TProfileFile file = TProfileFile::Open(QStringLiteral(KAVORA_DIRECTORY_FIXTURES "/") + fixture.name);
        // Stops here when the fixture could not be read or is empty, before its encoding is judged
        // from nothing.
        ASSERT_FALSE(file.Bytes().empty());
        // The rows are read with the encoding detected, not the one expected, so a wrong guess
        // shows in the captions as well.
        const TTextEncoding encoding = DetectDirectoryEncoding(file.Bytes());
        EXPECT_EQ(encoding, fixture.encoding);
        std::vector<TDirectoryRow> rows;
        for (std::string_view section : kDirectorySections)
            for (TDirectoryRow& row : SectionRows(file, section, encoding))
                rows.push_back(std::move(row));
        // Must be fatal: the loop below indexes `expected` by the number of rows found.
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(expected[i].caption.toStdString());
            EXPECT_EQ(rows[i].caption, expected[i].caption);
            EXPECT_EQ(rows[i].address, expected[i].address);
            EXPECT_EQ(rows[i].kind, expected[i].kind);
        }
        // Values that are not rows come from ReadString as raw bytes and need the same decoding.
        EXPECT_EQ(DecodeText(file.ReadString("INFO", "Info"), encoding), QStringLiteral(u"Dobrodošli na Kavora Radio"));
    }
}

TEST(DirectoryRows, GivesNoRowsForAMissingSection)
{
    // The file has a section, but INFO gives no rows, so each section asked for is absent and must
    // come back empty.
    const TProfileFile file = TProfileFile::FromBytes("[INFO]\nVerzija=v1.1\n");
    for (std::string_view section : kDirectorySections)
        EXPECT_TRUE(SectionRows(file, section, k1250).empty()) << section;
}

} // namespace
