/*
 * Walks the rows one by one from the current row until one yields a station or the list ends.
 */
#include "desktop/StationSteps.h"

std::optional<int> StationRowStep(const TStationRows& rows, TStep step)
{
    const int current = rows.Current();
    if (current < 0 && step == TStep::Previous)
        return std::nullopt;
    const int direction = step == TStep::Next ? 1 : -1;
    const int count = rows.Count();
    // Next from -1 starts at row 0; the current row itself is never tested.
    for (int row = current + direction; row >= 0 && row < count; row += direction)
        if (rows.StationAt(row))
            return row;
    return std::nullopt;
}
