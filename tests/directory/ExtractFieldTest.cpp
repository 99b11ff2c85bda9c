#include "directory/ExtractField.h"

#include <gtest/gtest.h>
#include <climits>
#include <string>

namespace {

struct TFieldCase {
    std::string text;
    int n;
    char separator;
    std::string expected;
};

TEST(ExtractField, CutsFieldsAsDirectoryEntriesNeedThem)
{
    const std::string long254(254, 'x');
    const std::string long255(255, 'y');
    const std::string longAddress = "http://example.org/" + std::string(100000, 'z');
    const TFieldCase cases[] = {
        {"Radio One=mms#x", 0, '=', "Radio One"},
        {"Radio One=mms#x", 1, '=', "mms#x"},
        {"a=b=c", 0, '=', "a"},
        {"a=b=c", 1, '=', "b"},
        {"a=b=c", 2, '=', "c"},
        {"a=b=c", 3, '=', ""},
        {"no separator", 0, '=', "no separator"},
        {"no separator", 1, '=', ""},
        {"=value", 0, '=', ""},
        {"=value", 1, '=', "value"},
        {"name=", 1, '=', ""},
        {"a==b", 1, '=', ""},
        {"a==b", 2, '=', "b"},
        {"stream?id=5|128k", 0, '|', "stream?id=5"},
        {"stream?id=5|128k", 1, '|', "128k"},
        // A value after the first separator reads whole at any length.
        {"k=" + long254, 1, '=', long254},
        {"k=" + long255, 1, '=', long255},
        {"k=" + longAddress, 1, '=', longAddress},
        {"k=" + longAddress + "=tail", 2, '=', "tail"},
        {longAddress + "=v", 0, '=', longAddress},
        // Nothing for a negative field number.
        {"a=b", -1, '=', ""},
        {"a=b", INT_MIN, '=', ""},
        // Empty text: one empty field, then nothing.
        {"", 0, '=', ""},
        {"", 1, '=', ""},
        // A field number far past the last field ends at once.
        {"a=b", INT_MAX, '=', ""},
    };
    for (const TFieldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << c.text.substr(0, 40) << " (" << c.text.size() << " bytes), n "
                                        << c.n << ", separator " << c.separator);
        EXPECT_EQ(ExtractField(c.text, c.n, c.separator), c.expected);
    }
}

} // namespace
