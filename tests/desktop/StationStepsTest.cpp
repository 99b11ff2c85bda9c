// Next and Previous through the list's station rows.
#include "desktop/StationSteps.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A list written one letter a row: S a station, H a heading, L a link.
TStationRows ListOf(const std::string& kinds, int current)
{
    TStationRows rows;
    rows.Count = [kinds] { return int(kinds.size()); };
    rows.StationAt = [kinds](int row) -> std::optional<TStation> {
        if (row < 0 || row >= int(kinds.size()) || kinds[size_t(row)] != 'S')
            return std::nullopt;
        return TStation{QString::number(row), QStringLiteral("http://127.0.0.1:9/%1").arg(row)};
    };
    rows.Current = [current] { return current; };
    return rows;
}

TEST(StationSteps, NextAndPreviousSkipHeadingsAndLinksAndStopAtTheEnds)
{
    const struct {
        const char* list;
        int current;
        std::optional<int> next, previous;
    } cases[] = {
        {"LHSS", -1, 2, std::nullopt}, // at start, nothing current: the first station
        {"LHSS", 0, 2, std::nullopt},  // on the link
        {"LHSS", 2, 3, std::nullopt},           {"LHSS", 3, std::nullopt, 2},
        {"SHLS", 0, 3, std::nullopt},                             // a heading and a link between
        {"SHLS", 3, std::nullopt, 0},           {"SHS", 1, 2, 0}, // on a heading
        {"LH", -1, std::nullopt, std::nullopt},                   // no station at all
        {"", -1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " at " + std::to_string(c.current));
        const TStationRows rows = ListOf(c.list, c.current);
        EXPECT_EQ(StationRowStep(rows, TStep::Next), c.next);
        EXPECT_EQ(StationRowStep(rows, TStep::Previous), c.previous);
    }
}

} // namespace
