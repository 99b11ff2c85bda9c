#include "directory/ServerNotices.h"

#include <gtest/gtest.h>
#include <optional>

TEST(ServerNotices, TheVersionNoticeComparesExactly)
{
    struct Case {
        const char* server;
        bool notice;
    };
    for (const Case c : {Case{"v1.1", false}, Case{"", true}, Case{"V1.1", true}, Case{"v1.1 ", true},
                         Case{"v1.10", true}, Case{"v1.0", true}}) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(VersionNoticeNeeded(c.server, "v1.1"), c.notice);
    }
}

TEST(ServerNotices, StrToIntTakesDecimalIntegersOnly)
{
    struct Case {
        const char* text;
        std::optional<int> value; // nothing: a conversion error
    };
    const Case cases[] = {
        {"600", 600},
        {"0600", 600},
        {"+5", 5},
        {"-40", -40},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", {}},
        {"", {}},
        {" 600", {}},
        {"600 ", {}},
        {"6 00", {}},
        {"0x10", {}},
        {"$10", {}},
        {"1e3", {}},
        {"12.5", {}},
        {"--5", {}},
        {"+-5", {}},
        {"-+5", {}},
        {"+", {}},
        {"-", {}},
        {"sto", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value);
            continue;
        }
        try {
            StrToInt(c.text);
            ADD_FAILURE() << "no conversion error";
        } catch (const TConvertError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

// As given, but never nothing nor more than the desktop.
TEST(ServerNotices, AClientLengthIsTakenAsGivenUpToTheDesktop)
{
    struct Case {
        const char* text;
        int available;
        int length;
    };
    for (const Case c : {Case{"600", 768, 600}, Case{"100", 768, 100}, Case{"99", 768, 99}, Case{"60", 768, 60},
                         Case{"1", 768, 1}, Case{"0", 768, 100}, Case{"-5", 768, 100}, Case{"768", 768, 768},
                         Case{"99999", 768, 768}, Case{"150", 50, 100}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClientLengthFromText(c.text, c.available), c.length);
    }
    EXPECT_THROW(ClientLengthFromText("sto", 768), TConvertError);
}
