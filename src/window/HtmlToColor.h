#pragma once
#include <QColor>
#include <cstdint>
#include <string_view>

// "#rrggbb" (the '#' optional, either letter case) as a colour value laid out
// 0x00BBGGRR, red in the lowest byte. Throws std::invalid_argument for text
// that is not of that form.
std::uint32_t HtmlToColor(std::string_view text);

// A 0x00BBGGRR colour value for Qt.
QColor ColorValueToQColor(std::uint32_t value);
