#pragma once
#include "playback/Player.h"

#include <functional>
#include <optional>

// The station list as the window shows it, for stepping through its
// stations: its rows in order, the station of a station row (none for a
// heading, a link or a row past the end), and the row the listener stands on.
struct TStationRows {
    std::function<int()> Count;
    std::function<std::optional<TStation>(int row)> StationAt;
    std::function<int()> Current; // -1: none
};

enum class TStep { Next, Previous };

// The next or the previous station row from the current one, headings and
// links skipped; none past either end. Without a current row, the next is
// the first station row and there is no previous one.
std::optional<int> StationRowStep(const TStationRows& rows, TStep step);
