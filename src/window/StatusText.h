#pragma once
#include <QString>
#include <optional>

// The status line for a play state, or nothing when that state leaves the
// line as it is. bitRate is in bits per second, 0 (or less) while unknown:
// the playing text waits for a known one.
std::optional<QString> StatusTextFor(int playState, const QString& stationName, int bitRate);
