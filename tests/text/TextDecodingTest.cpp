/*
 * Exercises the conversion of raw bytes into Unicode text: Windows-1250 decoding, strict UTF-8
 * validation, the choice of encoding for a whole directory file, and the decoding of stream
 * titles. Most tests walk a table of byte strings with their expected results, and one compares
 * every upper byte with iconv. The functions take all they need as arguments, so the cases share
 * no state and their order does not matter. Validity decides the rest: text that is not
 * well-formed UTF-8 is expected to be read as Windows-1250.
 */
#include "text/TextDecoding.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <string>

namespace {

TEST(TextDecoding, ShowsTheRegionsLettersFromWindows1250)
{
    struct TCase {
        std::string bytes;
        QString expected;
    };
    // Some literals are split because a hex escape swallows every hex digit after it: "\xC6"
    // followed by "e" would become one oversized escape. The row of 0x81, 0x83, 0x88, 0x90 and
    // 0x98 holds bytes without a letter in the code page; each must give one U+FFFD, so five bytes
    // stay five characters.
    const TCase cases[] = {
        {"\x8A\x8E\xC6\xD0\xE8\xE6\xF0\x9A\x9E", QStringLiteral(u"ŠŽĆĐčćđšž")},
        {"\xC8\xE8", QStringLiteral(u"Čč")},
        {"\x8A"
         "tampa \x8E"
         "ivot \xC6"
         "evapi \xD0"
         "ak",
         QStringLiteral(u"Štampa Život Ćevapi Đak")},
        {"\xA4 \x95 \x80", QStringLiteral(u"¤ • €")},
        {"plain ASCII\t\x01", QStringLiteral(u"plain ASCII\t\x01")},
        {"\x81\x83\x88\x90\x98", QString(5, QChar(0xFFFD))},
        {"", QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(DecodeWindows1250(c.bytes), c.expected);
        // The general entry point must agree with the direct one when told the encoding.
        EXPECT_EQ(DecodeText(c.bytes, TTextEncoding::Windows1250), c.expected);
    }
}

// Every upper byte against the C library's own Windows-1250 converter.
TEST(TextDecoding, AgreesWithTheSystemsWindows1250Table)
{
    // UTF-16LE is named with its byte order so that iconv writes no byte-order mark, which would
    // otherwise take the place of the character in out[0].
    iconv_t convert = iconv_open("UTF-16LE", "CP1250");
    ASSERT_NE(convert, iconv_t(-1)) << "the C library has no CP1250 converter";
    // The counter is an int because an 8-bit one would wrap after 0xFF and the loop would not end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in[1] = {char(b)};
        char16_t out[4] = {};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1, outLeft = sizeof(out);
        // A call without buffers resets the converter, so a byte it rejected cannot affect the
        // next one.
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        const bool defined = iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1);
        // A byte iconv rejects has no character in the code page, and the decoder must answer
        // U+FFFD for it.
        const char16_t expected = defined ? out[0] : char16_t(0xFFFD);
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        const QString decoded = DecodeWindows1250(std::string(1, char(b)));
        ASSERT_EQ(decoded.size(), 1);
        EXPECT_EQ(decoded.at(0).unicode(), expected);
    }
    iconv_close(convert);
}

TEST(TextDecoding, AcceptsOnlyWellFormedUtf8)
{
    struct TCase {
        std::string bytes;
        bool valid;
    };
    // Rows sit on both sides of each limit. C2 80 is U+0080, the first to need two bytes, while C1
    // BF would spell U+007F, which fits in one; likewise E0 9F BF would be U+07FF and F0 8F BF BF
    // U+FFFF, each a byte too long.
    const TCase cases[] = {
        {"", true},
        {"plain ASCII, longer than one word", true},
        {"\xC5\xA0", true},         // Š
        {"\xC2\x80", true},         // lowest two-byte form
        {"\xE2\x82\xAC", true},     // €
        {"\xE0\xA0\x80", true},     // lowest three-byte form
        {"\xED\x9F\xBF", true},     // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", true},     // U+E000, just above them
        {"\xF0\x90\x80\x80", true}, // lowest four-byte form
        {"\xF4\x8F\xBF\xBF", true}, // U+10FFFF
        {"0123456789\xC5\xA0"
         "0123456789",
         true},
        {"\xC0\x80", false},         // overlong NUL
        {"\xC1\xBF", false},         // overlong
        {"\xE0\x80\x80", false},     // overlong
        {"\xE0\x9F\xBF", false},     // overlong
        {"\xF0\x8F\xBF\xBF", false}, // overlong
        {"\xED\xA0\x80", false},     // surrogate U+D800
        {"\xED\xBF\xBF", false},     // surrogate U+DFFF
        {"\xF4\x90\x80\x80", false}, // U+110000
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},             // continuation without a lead
        {"\xC5", false},             // cut short at the end
        {"abcdefgh\xE2\x82", false}, // cut short after a run of ASCII
        {"\xC5"
         "A",
         false}, // lead followed by ASCII
        {"\x8A"
         "tampa",
         false}, // Windows-1250 Š
        {"\xE8"
         "evapi",
         false}, // Windows-1250 č
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}

// Plain ASCII reads the same in both encodings, so it stays with Windows-1250. A byte-order mark
// is itself a three-byte sequence and is enough for UTF-8, but a single stray byte such as 0x9A
// turns the whole file back to Windows-1250.
TEST(TextDecoding, TakesAFileForUtf8OnlyWhenValidAndMultiByte)
{
    struct TCase {
        const char* what;
        std::string bytes;
        TTextEncoding expected;
    };
    const TCase cases[] = {
        {"ASCII only", "[BiH]\nRadio=http://a\n", TTextEncoding::Windows1250},
        {"empty", "", TTextEncoding::Windows1250},
        {"UTF-8 letters", "[BiH]\n\xC5\xA0tampa=http://a\n", TTextEncoding::Utf8},
        {"UTF-8 marker", "[LINKS]\n\xE2\x80\xA2Web=http://a\n", TTextEncoding::Utf8},
        {"byte-order mark", "\xEF\xBB\xBF[BiH]\nRadio=http://a\n", TTextEncoding::Utf8},
        {"Windows-1250 letters", "[BiH]\n\x8Atampa=http://a\n", TTextEncoding::Windows1250},
        {"Windows-1250 markers", "[BiH]\n\xA4Naslov=\n\x95Web=x\n", TTextEncoding::Windows1250},
        {"UTF-8 with one stray byte", "[BiH]\n\xC5\xA0tampa=a\n\x9A=b\n", TTextEncoding::Windows1250},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DetectDirectoryEncoding(c.bytes), c.expected);
    }
}

TEST(TextDecoding, DecodesTitlesAsUtf8WhenTheyAreUtf8)
{
    EXPECT_EQ(DecodeStreamTitle("\xC5\xA0"
                                "aban - Pjesma"),
              QStringLiteral(u"Šaban - Pjesma"));
    // 0x8A can only continue a UTF-8 sequence, not start one, so the title falls back to
    // Windows-1250.
    EXPECT_EQ(DecodeStreamTitle("\x8A"
                                "aban - Pjesma"),
              QStringLiteral(u"Šaban - Pjesma"));
    // 0xE8 would lead a three-byte sequence, but the "a" after it is no continuation byte.
    EXPECT_EQ(DecodeStreamTitle("\xE8"
                                "a\xE6"
                                "a"),
              QStringLiteral(u"čaća"));
    EXPECT_EQ(DecodeStreamTitle("Artist - Title"), QStringLiteral(u"Artist - Title"));
    EXPECT_EQ(DecodeText("\xC4\x8D\xC4\x87", TTextEncoding::Utf8), QStringLiteral(u"čć"));
}

} // namespace
