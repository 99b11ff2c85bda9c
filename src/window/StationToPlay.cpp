/*
 * Falls back from a selected station to a row rebuilt from the last name and address; an empty
 * name means there is nothing to rebuild.
 */
#include "window/StationToPlay.h"

std::optional<TDirectoryRow> StationToPlay(const std::optional<TDirectoryRow>& selected, const QString& lastStationName,
                                           const QString& lastAddress)
{
    if (selected && selected->kind == TRowKind::Station)
        return selected;
    if (lastStationName.isEmpty())
        return std::nullopt;
    TDirectoryRow last;
    last.caption = lastStationName;
    last.address = lastAddress;
    last.kind = TRowKind::Station;
    return last;
}
