#pragma once
#include "desktop/InstanceAddress.h"

// Loads the player (the window and all it needs) and runs it; its exit status.
int StartPlayer(int argc, char** argv, const TEarlierAsk& asked);

// The player's entry as the launcher finds it in the player's module.
using TPlayerEntry = int (*)(int argc, char** argv, const TEarlierAsk* asked);
inline constexpr char kPlayerEntryName[] = "KavoraRadioPlayerEntry";
