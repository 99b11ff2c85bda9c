#pragma once
#include "playback/Player.h"

#include <QString>
#include <optional>

// The status line for the player's status, or nothing when its state leaves
// the line as it is. The playing text waits for a known bit rate (more than 0).
std::optional<QString> StatusTextFor(const TPlayerStatus& status);
