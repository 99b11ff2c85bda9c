#include "FuzzTargets.h"

#include "text/TextDecoding.h"

#include <QByteArray>
#include <QString>

namespace {

// Well-formed UTF-8 by the Unicode standard's table (no overlong forms, no
// surrogates, nothing above U+10FFFF), written out separately so that the
// program's validator is checked against an independent one.
bool WellFormedUtf8(std::string_view s)
{
    size_t i = 0;
    auto in = [&](size_t at, unsigned lo, unsigned hi) {
        return at < s.size() && (unsigned char)s[at] >= lo && (unsigned char)s[at] <= hi;
    };
    while (i < s.size()) {
        const unsigned char c = (unsigned char)s[i];
        if (c <= 0x7F) {
            i += 1;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF && in(i + 1, 0x80, 0xBF)) {
            i += 2;
            continue;
        }
        const bool three = (c == 0xE0 && in(i + 1, 0xA0, 0xBF)) || (c >= 0xE1 && c <= 0xEC && in(i + 1, 0x80, 0xBF))
            || (c == 0xED && in(i + 1, 0x80, 0x9F)) || (c >= 0xEE && c <= 0xEF && in(i + 1, 0x80, 0xBF));
        if (three && in(i + 2, 0x80, 0xBF)) {
            i += 3;
            continue;
        }
        const bool four = (c == 0xF0 && in(i + 1, 0x90, 0xBF)) || (c >= 0xF1 && c <= 0xF3 && in(i + 1, 0x80, 0xBF))
            || (c == 0xF4 && in(i + 1, 0x80, 0x8F));
        if (four && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF)) {
            i += 4;
            continue;
        }
        return false;
    }
    return true;
}

bool HasHighByte(std::string_view s)
{
    for (char c : s)
        if ((unsigned char)c >= 0x80)
            return true;
    return false;
}

} // namespace

// Names from the directory file and titles from streams.
void FuzzTextDecoding(std::string_view bytes)
{
    const bool valid = IsValidUtf8(bytes);
    FUZZ_CHECK(valid == WellFormedUtf8(bytes));

    const TTextEncoding detected = DetectDirectoryEncoding(bytes);
    FUZZ_CHECK((detected == TTextEncoding::Utf8) == (valid && HasHighByte(bytes)));

    const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
    // Valid UTF-8 decodes to text that encodes back to the same bytes; a
    // leading byte-order mark is not part of the text.
    const QString utf8 = DecodeText(bytes, TTextEncoding::Utf8);
    if (valid) {
        const QByteArray encoded = utf8.toUtf8();
        FUZZ_CHECK(encoded == raw || (raw.startsWith("\xEF\xBB\xBF") && raw.mid(3) == encoded));
    }

    // A single-byte code page: one character per byte, ASCII as it is.
    const QString cp1250 = DecodeText(bytes, TTextEncoding::Windows1250);
    FUZZ_CHECK(cp1250 == DecodeWindows1250(bytes));
    FUZZ_CHECK(cp1250.size() == qsizetype(bytes.size()));
    for (qsizetype i = 0; i < cp1250.size(); ++i)
        if ((unsigned char)bytes[size_t(i)] < 0x80)
            FUZZ_CHECK(cp1250[i].unicode() == (unsigned char)bytes[size_t(i)]);

    // A title is UTF-8 when it can be, else the code page.
    FUZZ_CHECK(DecodeStreamTitle(bytes) == (valid ? utf8 : cp1250));
}
