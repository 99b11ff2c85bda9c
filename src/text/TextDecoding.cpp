#include "text/TextDecoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char16_t kNone = 0xFFFD; // a byte the code page leaves undefined

// Windows-1250, the bytes 0x80-0xFF; the lower half is ASCII.
constexpr std::array<char16_t, 128> kWindows1250 = {
    0x20AC, kNone,  0x201A, kNone,  0x201E, 0x2026, 0x2020, 0x2021, // 80
    kNone,  0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    kNone,  0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// Length of the well-formed UTF-8 sequence that starts at s, 0 when there is none:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8SequenceLength(const unsigned char* s, std::size_t left)
{
    const unsigned char b = s[0];
    auto continuation = [&](std::size_t k, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return k < left && s[k] >= low && s[k] <= high;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;  // E0 80..9F would be overlong
        const unsigned char high = b == 0xED ? 0x9F : 0xBF; // ED A0..BF are surrogates
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;  // F0 80..8F would be overlong
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF; // F4 90.. lies above U+10FFFF
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0; // a stray continuation byte, C0, C1 or F5..FF
}

// Scans the bytes once: whether they are valid UTF-8, and whether they hold
// any multi-byte sequence.
struct TUtf8Scan {
    bool valid = true;
    bool multiByte = false;
};

TUtf8Scan ScanUtf8(std::string_view bytes)
{
    TUtf8Scan scan;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Plain ASCII goes eight bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(s + i, n - i);
        if (length == 0) {
            scan.valid = false;
            return scan;
        }
        scan.multiByte = true;
        i += length;
    }
    return scan;
}

} // namespace

bool IsValidUtf8(std::string_view bytes) { return ScanUtf8(bytes).valid; }

TTextEncoding DetectDirectoryEncoding(std::string_view fileBytes)
{
    const TUtf8Scan scan = ScanUtf8(fileBytes);
    return scan.valid && scan.multiByte ? TTextEncoding::Utf8 : TTextEncoding::Windows1250;
}

QString DecodeWindows1250(std::string_view bytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = b < 0x80 ? char16_t(b) : kWindows1250[b - 0x80];
    }
    return text;
}

QString DecodeText(std::string_view bytes, TTextEncoding encoding)
{
    if (encoding == TTextEncoding::Utf8)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return DecodeWindows1250(bytes);
}

QString DecodeStreamTitle(std::string_view bytes)
{
    return DecodeText(bytes, IsValidUtf8(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Windows1250);
}
