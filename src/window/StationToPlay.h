#pragma once
#include "directory/DirectoryRows.h"

#include <QString>
#include <optional>

// The row the desktop's Play starts: the selected row when it is a station,
// otherwise the station last started (its name and the player's address),
// otherwise none. Play never opens a link or acts on a heading.
std::optional<TDirectoryRow> StationToPlay(const std::optional<TDirectoryRow>& selected, const QString& lastStationName,
                                           const QString& lastAddress);
