/*
 * Checks that six hex digits, in either case and with or without a hash, give a number with red in
 * its lowest byte, and that other text throws.
 */
#include "window/HtmlToColor.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(HtmlToColor, ReadsRedGreenBlueIntoLowToHighBytes)
{
    // "#123456" is red 0x12, green 0x34 and blue 0x56, so it comes out as 0x563412.
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"#ff9900", 0x0099FF}, {"ff9900", 0x0099FF},  {"#FF9900", 0x0099FF}, {"FF9900", 0x0099FF},
        {"#000000", 0x000000}, {"#ffffff", 0xFFFFFF}, {"#123456", 0x563412}, {"#Ab0C1d", 0x1D0CAB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlToColor(c.text), c.value) << c.text;
}

TEST(HtmlToColor, RejectsTextThatIsNotAColour)
{
    // The last three have six characters once any hash is off, so a length check alone would let
    // them in.
    for (const char* text : {"", "#", "#ff99", "#gg9900", "ff 900", "#-f9900"})
        EXPECT_THROW(HtmlToColor(text), std::invalid_argument) << text;
}

TEST(HtmlToColor, ConvertsToTheSameColourInQt)
{
    EXPECT_EQ(ColorValueToQColor(HtmlToColor("#ff9900")), QColor(0xff, 0x99, 0x00));
}
