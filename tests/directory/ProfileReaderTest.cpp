/*
 * Pins down the rules by which TProfileFile reads sections, keys and values from raw bytes. Most
 * tests are tables handed to CheckListing, which parses each text with FromBytes and compares the
 * "key=value" entries of one section, in file order. Tests of single lookups use ReadString, which
 * finds the first matching key or returns a fallback. The last two cover Open on real and
 * unreadable paths, and moving a reader.
 */
#include "directory/ProfileReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using TEntries = std::vector<std::string>;

// A file, the section listed, and the entries it must give.
struct TListCase {
    // Names the rule in the failure output; it has no part in the check.
    const char* rule;
    std::string file;
    std::string section;
    TEntries expected;
};

// Parses each case afresh and uses EXPECT, so one failing case does not hide those after it.
void CheckListing(const std::vector<TListCase>& cases)
{
    for (const TListCase& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(TProfileFile::FromBytes(c.file).ReadSectionValues(c.section), c.expected);
    }
}

// A run may mix both bytes in any order: the "\n\r" before d=4 in the mixed case is one break, not
// a break and an empty entry.
TEST(ProfileReader, EndsLinesAtAnyRunOfCrAndLf)
{
    CheckListing({
        {"CR LF", "[S]\r\na=1\r\nb=2\r\n", "S", {"a=1", "b=2"}},
        {"LF", "[S]\na=1\nb=2\n", "S", {"a=1", "b=2"}},
        {"lone CR", "[S]\ra=1\rb=2\r", "S", {"a=1", "b=2"}},
        {"mixed", "[S]\r\na=1\rb=2\nc=3\n\rd=4", "S", {"a=1", "b=2", "c=3", "d=4"}},
        {"blank lines vanish", "\n\n[S]\r\n\r\n\r\n  \t \na=1\n\n\n\r\rb=2\n", "S", {"a=1", "b=2"}},
        {"no final line end", "[S]\na=1\nb=2", "S", {"a=1", "b=2"}},
        {"no line end at all", "[S]", "S", {}},
    });
}

// Trimming applies around the equals sign too, so "key \t = \t value" is listed as "key=value".
// Some literals are split in two because a hex escape takes in every hex digit that follows:
// "\x1A" directly before an a would otherwise be read as one longer escape.
TEST(ProfileReader, TrimsBlanksFromLinesKeysAndValues)
{
    CheckListing({
        {"both ends of lines", "  [S]  \n \t a=1 \t \n", "S", {"a=1"}},
        {"end of a key, start of a value", "[S]\nkey \t = \t value\n", "S", {"key=value"}},
        {"blanks inside stay", "[S]\nRadio  One = a b  c\n", "S", {"Radio  One=a b  c"}},
        {"VT FF and Ctrl-Z are blanks",
         "[S]\n\v\f\x1A"
         "a\x1A\v=\f\x1A"
         "1\x1A\v\f\n",
         "S",
         {"a=1"}},
        {"0xA0 is not a blank", "[S]\n\xA0k\xA0=\xA0v\xA0\n", "S", {"\xA0k\xA0=\xA0v\xA0"}},
        {"other control bytes are data", "[S]\n\x01k\x7F=\x1Bv\x02\n", "S", {"\x01k\x7F=\x1Bv\x02"}},
    });
}

// In the last case the two stray bytes stand before the bracket, so the line is no header and a=1
// belongs to no section.
TEST(ProfileReader, SkipsAByteOrderMarkOnlyAtTheStart)
{
    CheckListing({
        {"mark before the first header", "\xEF\xBB\xBF[S]\na=1\n", "S", {"a=1"}},
        {"a later mark is data",
         "\xEF\xBB\xBF[S]\n\xEF\xBB\xBF"
         "a=1\n",
         "S",
         {"\xEF\xBB\xBF"
          "a=1"}},
        {"half a mark is data", "\xEF\xBB[S]\na=1\n", "S", {}},
    });
}

// The s suffix keeps the bytes after \0; a plain literal would end there before the reader saw it.
// The quoted case also fixes an order: quotes come off before the cut at the NUL. Cutting first
// would leave "abc with an unmatched quote, which would then stay in the value.
TEST(ProfileReader, EndsAStringAtANulByte)
{
    CheckListing({
        {"in a value", "[S]\nk=abc\0def\nn=2\n"s, "S", {"k=abc", "n=2"}},
        {"in a key", "[S]\nab\0cd=v\n"s, "S", {"ab=v"}},
        {"at the start of a key", "[S]\n\0k=v\nn=2\n"s, "S", {"n=2"}},
        {"in a quoted value", "[S]\nk=\"abc\0def\"\n"s, "S", {"k=abc"}},
        {"in a section name", "[Sec\0junk]\na=1\n"s, "Sec", {"a=1"}},
    });
}

// The name runs to the last closing bracket of the line, so "[a]b]" names "a]b". Without a closing
// bracket the line follows the entry rules: "[x=1" has an equals sign and is listed, "[no pair"
// has none and is dropped.
TEST(ProfileReader, ReadsSectionHeaders)
{
    CheckListing({
        {"padded name", "[ Padded ]\na=1\n", "Padded", {"a=1"}},
        {"text after the bracket", "[A] x\na=1\n", "A", {"a=1"}},
        {"name up to the last bracket", "[B]]\na=1\n", "B]", {"a=1"}},
        {"brackets inside", "[a]b]\nk=1\n", "a]b", {"k=1"}},
        {"indented header", " \t[S]\na=1\n", "S", {"a=1"}},
        {"a bracket without its pair is an entry line", "[S]\n[x=1\n[no pair\nb=2\n", "S", {"[x=1", "b=2"}},
        {"a bracket later in the line is data", "[S]\nk[1]=v\n", "S", {"k[1]=v"}},
        {"a header ends the section", "[S]\na=1\n[T]\nb=2\n", "S", {"a=1"}},
    });
}

// 0xC8 and 0xE8 differ by 0x20, just as A and a do, yet must not match: folding is for the 26
// ASCII letters, not for a bit pattern.
TEST(ProfileReader, MatchesSectionNamesIgnoringTheCaseOfAToZ)
{
    CheckListing({
        {"lower case in the file", "[links]\na=1\n", "LINKS", {"a=1"}},
        {"mixed case asked", "[BiH]\na=1\n", "bIh", {"a=1"}},
        {"other letters keep their case",
         "[\xC8"
         "A]\na=1\n",
         "\xE8"
         "A",
         {}},
        {"same bytes match",
         "[\xC8"
         "A]\na=1\n",
         "\xC8"
         "a",
         {"a=1"}},
    });
}

// Sections of the same name are not merged. Even an empty first one hides the entries of a later
// one.
TEST(ProfileReader, LetOnlyTheFirstSectionOfANameCount)
{
    CheckListing({
        {"later copy invisible", "[S]\na=1\n[T]\nt=1\n[S]\nb=2\n", "S", {"a=1"}},
        {"copy in other letter case", "[S]\na=1\n[s]\nb=2\n", "S", {"a=1"}},
        {"empty first section still wins", "[S]\n[S]\nb=2\n", "S", {}},
        {"sections between copies unharmed", "[S]\na=1\n[T]\nt=1\n[S]\nb=2\n", "T", {"t=1"}},
    });
}

// The empty name must not act as a section that collects the leading lines.
TEST(ProfileReader, KeepsLinesBeforeTheFirstHeaderOutOfReach)
{
    const std::string file = "lead=1\n;c\n[S]\na=1\n";
    CheckListing({
        {"named section unaffected", file, "S", {"a=1"}},
        {"no name reaches them", file, "", {}},
        {"not even a name from their lines", file, "lead", {}},
    });
}

// A listing does not tell a missing section from an empty one; both give an empty list.
TEST(ProfileReader, GivesNoEntriesWhereThereAreNone)
{
    CheckListing({
        {"empty section", "[S]\n[T]\nb=2\n", "S", {}},
        {"comments only", "[S]\n;a=1\n;b=2\n", "S", {}},
        {"lines without = only", "[S]\nalpha\nbeta gamma\n", "S", {}},
        {"missing section", "[S]\na=1\n", "T", {}},
        {"empty file", "", "S", {}},
        {"blanks only", " \r\n\t\n", "S", {}},
    });
}

TEST(ProfileReader, SplitsEntriesAtTheFirstEquals)
{
    CheckListing({
        {"value keeps later equals", "[S]\na=b=c\n", "S", {"a=b=c"}},
        {"empty value", "[S]\na=\nb = \n", "S", {"a=", "b="}},
        {"lines without = are skipped", "[S]\nx\na=1\ny z\n", "S", {"a=1"}},
    });
    // A single lookup must split at the same place as the listing.
    const TProfileFile f = TProfileFile::FromBytes("[S]\na=b=c\n");
    EXPECT_EQ(f.ReadString("S", "a"), "b=c");
}

// The mark counts only as the first byte after trimming. A commented-out header does not end the
// section, so b=2 still belongs to S.
TEST(ProfileReader, TreatsOnlyALeadingSemicolonAsAComment)
{
    CheckListing({
        {"comment line", "[S]\n;a=1\nb=2\n", "S", {"b=2"}},
        {"indented comment", "[S]\n \t;a=1\nb=2\n", "S", {"b=2"}},
        {"semicolon later is data", "[S]\na=1;2\nb;c=3\n", "S", {"a=1;2", "b;c=3"}},
        {"hash is an ordinary byte", "[S]\n#a=1\nb=#2\n", "S", {"#a=1", "b=#2"}},
        {"commented-out header", "[S]\na=1\n;[T]\nb=2\n", "S", {"a=1", "b=2"}},
    });
}

TEST(ProfileReader, LooksUpTheFirstKeyIgnoringTheCaseOfAToZ)
{
    const TProfileFile f = TProfileFile::FromBytes(
        "[info]\nVERZIJA=v1.2\nverzija=v9\nPoruka=\nQuoted=\"a b\"\n\xC8k=1\n[INFO]\nInfo=hidden\n");
    // The fallback stands for a key that was not found. A key present with an empty value gives
    // the empty string instead, as Poruka shows.
    struct TCase {
        const char* section;
        const char* key;
        std::string expected;
    };
    const TCase cases[] = {
        {"INFO", "Verzija", "v1.2"},                                 // first of the copies, any case of A-Z
        {"Info", "verZIJA", "v1.2"},    {"INFO", "Poruka", ""},      // present and empty
        {"INFO", "Quoted", "a b"},                                   // quotes removed as in a listing
        {"INFO", "\xE8k", "default"},                                // other letters keep their case
        {"INFO", "\xC8K", "1"},         {"INFO", "Info", "default"}, // only in the repeated section
        {"INFO", "Missing", "default"}, {"NONE", "Verzija", "default"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(f.ReadString(c.section, c.key, "default"), c.expected);
    }
    EXPECT_EQ(f.ReadString("INFO", "Missing"), "") << "the fallback is empty unless given";
}

// A pair needs two separate characters, the same kind at both ends, so a lone quote stays. Only
// one layer comes off: ""x"" becomes "x" with its inner quotes kept.
TEST(ProfileReader, RemovesOnePairOfMatchingOuterQuotesFromValues)
{
    struct TCase {
        std::string value;
        std::string expected;
    };
    const TCase cases[] = {
        {"\"abc\"", "abc"},
        {"\"\"", ""},
        {"\"a\"b\"", "a\"b"},
        {"'x'", "x"},
        {"''", ""},
        {"\"\"x\"\"", "\"x\""}, // one pair only
        {"  \"abc\"  ", "abc"}, // after trimming
        {"\" padded \"", " padded "},
        {"\"abc'", "\"abc'"},
        {"\"abc", "\"abc"},
        {"abc\"", "abc\""},
        {"\"", "\""},
        {"'", "'"},
        {"He said \"hi\"", "He said \"hi\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value);
        const TProfileFile f = TProfileFile::FromBytes("[S]\nk=" + c.value + "\n");
        EXPECT_EQ(f.ReadString("S", "k"), c.expected);
        // The listing must remove quotes exactly as the lookup does.
        EXPECT_EQ(f.ReadSectionValues("S"), TEntries{"k=" + c.expected});
    }
    EXPECT_EQ(TProfileFile::FromBytes("[S]\n\"k\"=v\n").ReadSectionValues("S"), TEntries{"\"k\"=v"})
        << "key names keep their quotes";
}

// Bytes from 0x80 up must come back as they are, with no decoding and no case change.
TEST(ProfileReader, ReturnsHighBytesUnchanged)
{
    CheckListing({
        {"marker bytes", "[S]\n\xA4Heading=\n\x95Link=http://a\n", "S", {"\xA4Heading=", "\x95Link=http://a"}},
        {"every byte from 0x80", "[S]\n\x80\x8A\xFF=\x9A\xE8\xFE\n", "S", {"\x80\x8A\xFF=\x9A\xE8\xFE"}},
    });
}

// Guards against fixed buffer sizes: one value has 5019 bytes, and the 2000 numbered keys come to
// about 77,000 bytes of names.
TEST(ProfileReader, ReadsLongValuesAndLongKeyListsWhole)
{
    const std::string longValue = "http://example.org/" + std::string(5000, 'v');
    std::string file = "[S]\nlong=" + longValue + "\n";
    TEntries expected = {"long=" + longValue};
    // Far more than 16 KiB of key names.
    for (int i = 0; i < 2000; ++i) {
        const std::string key = "Station number " + std::to_string(i) + std::string(20, 'k');
        file += key + "=u" + std::to_string(i) + "\n";
        expected.push_back(key + "=u" + std::to_string(i));
    }
    const TProfileFile f = TProfileFile::FromBytes(file);
    EXPECT_EQ(f.ReadString("S", "long"), longValue);
    EXPECT_EQ(f.ReadSectionValues("S"), expected);
}

// An empty key name drops that line alone; the listing goes on with the next one. Blanks before
// the equals sign count as empty too, since keys are trimmed.
TEST(ProfileReader, SkipsOnlyALineWithAnEmptyKeyName)
{
    CheckListing({
        {"entries after it still count", "[S]\na=1\n=lost\nb=2\n  =x\nc=3\n", "S", {"a=1", "b=2", "c=3"}},
        {"a lone equals sign", "[S]\n=\nb=2\n", "S", {"b=2"}},
    });
}

// Listing must not look each value up by its key: that would give both Radio entries the value a.
// Keys that differ only in case are separate entries as well, and keep their spelling.
TEST(ProfileReader, GivesEveryCopyOfAKeyItsOwnValue)
{
    const TProfileFile f = TProfileFile::FromBytes("[S]\nk=1\nRadio=a\nK=2\nRadio=b\n");
    EXPECT_EQ(f.ReadSectionValues("S"), (TEntries{"k=1", "Radio=a", "K=2", "Radio=b"}));
    EXPECT_EQ(f.ReadString("S", "Radio"), "a") << "a lookup still finds the first";
}

TEST(ProfileReader, OpensAFileOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string bytes = "\xEF\xBB\xBF[INFO]\r\nVerzija=v1.1\r\n[BiH]\r\n\xA4Naslov=\r\nRadio=a\0b\r\n"s;
    QFile file(dir.filePath("lista.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();

    const TProfileFile f = TProfileFile::Open(file.fileName());
    // Bytes gives the file as stored, byte order mark and NUL included; only the parsed entries
    // skip the mark and stop at the NUL.
    EXPECT_EQ(f.Bytes(), bytes);
    EXPECT_EQ(f.ReadString("INFO", "Verzija"), "v1.1");
    EXPECT_EQ(f.ReadSectionValues("BiH"), (TEntries{"\xA4Naslov=", "Radio=a"}));

    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never
    // reaches an end. Open must turn both away without waiting or reading on, or this test would
    // hang.
    const QString fifo = dir.filePath("fifo.dat");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& unreadable : {dir.filePath("missing.dat"), dir.path(), QStringLiteral("/dev/zero"), fifo}) {
        SCOPED_TRACE(unreadable.toStdString());
        const TProfileFile empty = TProfileFile::Open(unreadable);
        EXPECT_TRUE(empty.Bytes().empty());
        EXPECT_TRUE(empty.ReadSectionValues("BiH").empty());
        // An unreadable path behaves like an empty file, so lookups fall back to the default.
        EXPECT_EQ(empty.ReadString("INFO", "Verzija", "none"), "none");
    }
}

TEST(ProfileReader, StaysValidWhenMoved)
{
    // Short files live inside the string object itself; lookups must not
    // point into the reader's old place after a move.
    TProfileFile first = TProfileFile::FromBytes("[S]\na=1\n");
    std::vector<TProfileFile> moved;
    moved.push_back(std::move(first));
    // This push can make the vector grow and relocate the first reader once more, a second chance
    // for a stale pointer to show.
    moved.push_back(TProfileFile::FromBytes("[T]\nb=2\n"));
    EXPECT_EQ(moved[0].ReadSectionValues("S"), TEntries{"a=1"});
    EXPECT_EQ(moved[1].ReadString("T", "b"), "2");
}

} // namespace
