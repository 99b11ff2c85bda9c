/*
 * Converts colour text to a number with red lowest, and that number to a QColor, rejecting bad
 * digits by exception.
 */
#include "window/HtmlToColor.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace {
std::uint32_t HexByte(std::string_view text, size_t at)
{
    unsigned value = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + 2, value, 16);
    // Parsing stops at the first non-hex character without an error, so "fg" yields 15 with one
    // character used; the end check rejects it.
    if (error != std::errc() || end != first + 2)
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid colour");
    return value;
}
} // namespace

std::uint32_t HtmlToColor(std::string_view text)
{
    const size_t o = text.starts_with('#') ? 1 : 0;
    if (text.size() < o + 6)
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid colour");
    // "#ff9900" gives 255 + 153 * 256 + 0 = 39423, which is 0x0099FF.
    return HexByte(text, o) + HexByte(text, o + 2) * 256 + HexByte(text, o + 4) * 65536;
}

QColor ColorValueToQColor(std::uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
