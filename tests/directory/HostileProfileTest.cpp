/*
 * Feeds damaged and degenerate profile files to the reader and checks that the intact entries
 * still come out whole and in file order. One test sets known entries among random bytes, NULs and
 * megabyte lines, then follows them into encoding detection and directory rows. The other counts
 * the entries of shapes on which repeated searching would take far too long.
 */
#include "directory/DirectoryRows.h"
#include "directory/ProfileReader.h"
#include "text/TextDecoding.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

std::string BinaryJunk(std::size_t size, unsigned seed)
{
    // The standard fixes the sequence of mt19937 for a given seed, so the junk is the same in each
    // run and a failure can be repeated.
    std::mt19937 random(seed);
    std::string junk(size, '\0');
    for (char& c : junk)
        c = char(random() & 0xFF);
    return junk;
}

// A file no server should send, with known entries between the damage.
TEST(HostileProfile, ReadsWhatCanBeReadAndNothingElse)
{
    const std::string hugeValue = "http://example.org/" + std::string(1 << 20, 'a');
    // The s suffix keeps the embedded NULs; as a plain C string this literal would end at its
    // first byte.
    std::string file = "\0\0\0garbage before any header\n"s;
    file += "[Junk]\n" + BinaryJunk(1 << 20, 7) + "\n";
    // A line ends at its first NUL, so "k=abc\0def" reads as "k=abc", and the line that starts
    // with NULs has no key and gives no entry.
    file += "[Kavora]\nBefore=1\nk=abc\0def\n\0\0\0=\0\nHuge="s + hugeValue + "\n";
    file += std::string(1 << 20, 'x') + "\n";       // 1 MB line without '='
    // A header without its closing bracket opens no section, so After=2 still belongs to Kavora
    // and is its fourth entry.
    file += "[" + std::string(1 << 20, 'y') + "\n"; // 1 MB unclosed header
    file += "After=2\n";
    file += "[BiH]\n";
    for (int i = 0; i < 100000; ++i)
        file += "Radio " + std::to_string(i) + "=http://127.0.0.1/" + std::to_string(i) + "\n";
    file += "Last=no line end";

    const TProfileFile f = TProfileFile::FromBytes(file);

    const std::vector<std::string> kavora = f.ReadSectionValues("Kavora");
    ASSERT_EQ(kavora.size(), 4u);
    EXPECT_EQ(kavora[0], "Before=1");
    EXPECT_EQ(kavora[1], "k=abc");
    EXPECT_TRUE(kavora[2] == "Huge=" + hugeValue) << "the 1 MB value reads whole";
    EXPECT_EQ(kavora[3], "After=2");
    // Keys are matched without regard to case: "huge" finds "Huge".
    EXPECT_TRUE(f.ReadString("Kavora", "huge") == hugeValue);

    const std::vector<std::string> bih = f.ReadSectionValues("BiH");
    ASSERT_EQ(bih.size(), 100001u);
    for (int i : {0, 1, 54321, 99999})
        EXPECT_EQ(bih[std::size_t(i)], "Radio " + std::to_string(i) + "=http://127.0.0.1/" + std::to_string(i));
    EXPECT_EQ(bih.back(), "Last=no line end");
    EXPECT_EQ(f.ReadString("BiH", "radio 99999"), "http://127.0.0.1/99999");

    // Whatever the junk section yields, each entry is "key=value" with a key.
    for (const std::string& entry : f.ReadSectionValues("Junk")) {
        ASSERT_NE(entry.find('='), std::string::npos);
        EXPECT_NE(entry.front(), '=');
        EXPECT_EQ(entry.find('\0'), std::string::npos);
        EXPECT_EQ(entry.find_first_of("\r\n"), std::string::npos);
    }

    EXPECT_EQ(DetectDirectoryEncoding(f.Bytes()), TTextEncoding::Windows1250);
    const std::vector<TDirectoryRow> rows = SectionRows(f, "Kavora", TTextEncoding::Windows1250);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[2].address == QString::fromStdString(hugeValue));
}

// Shapes that make a careless reader slow down to a crawl or run out of room.
TEST(HostileProfile, ReadsDegenerateShapesInOnePass)
{
    struct TCase {
        const char* shape;
        std::string file;
        std::string section;
        std::size_t entries;
    };
    std::string crOnly = "[S]\r";
    std::string manySections;
    std::string repeatedSection;
    // A reader that looks for an LF afresh at every CR-ended line needs many
    // minutes here instead of a fraction of a second.
    for (int i = 0; i < 1000000; ++i)
        crOnly += "k" + std::to_string(i) + "=v\r";
    for (int i = 0; i < 100000; ++i) {
        manySections += "[S" + std::to_string(i) + "]\nk=v\n";
        repeatedSection += "[S]\nk" + std::to_string(i) + "=v\n";
    }
    manySections += "[Wanted]\nk=v\n";
    // The counts follow from the reader's rules. Only the first of several sections with one name
    // is read, so the repeated [S] gives 1, and "s" finds it. Lines with an empty key are dropped,
    // so the equals signs give 0. A header's name runs to the last closing bracket of its line, so
    // 1048576 brackets make a name of 1048575.
    const std::vector<TCase> cases = {
        {"a million lines ended by CR alone", crOnly, "S", 1000000},
        {"100 000 sections", manySections, "Wanted", 1},
        {"one section repeated 100 000 times", repeatedSection, "s", 1},
        {"a million line ends", std::string(1 << 20, '\n') + "[S]\nk=v", "S", 1},
        {"a million equals signs", "[S]\n" + std::string(1 << 20, '='), "S", 0},
        {"a million brackets", "[S]\n" + std::string(1 << 20, '['), "S", 0},
        {"a million closing brackets", "[" + std::string(1 << 20, ']') + "\nk=v", std::string((1 << 20) - 1, ']'), 1},
        {"a million quotes", "[S]\nk=" + std::string(1 << 20, '"'), "S", 1},
        {"a million NUL bytes", "[S]\n" + std::string(1 << 20, '\0') + "\nk=v", "S", 1},
        {"binary junk only", BinaryJunk(4 << 20, 11), "S", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(TProfileFile::FromBytes(c.file).ReadSectionValues(c.section).size(), c.entries);
    }
}

} // namespace
