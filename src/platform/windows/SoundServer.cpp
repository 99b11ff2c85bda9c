#include "platform/SoundServer.h"

// The system's own output mixes each stream at its volume already.
bool SoundServerReachable() { return false; }
