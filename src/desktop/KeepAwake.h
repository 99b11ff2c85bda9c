#pragma once
#include "playback/Player.h"

// Whether the computer is to be kept awake while the player is in `state`,
// given whether it is kept awake now: from the first sound of a station on,
// through a reconnect or a station switch, until the player stops, fails or
// plays to the end. A station still connecting for the first time is not
// listened to yet.
bool KeepAwake(TPlayState state, bool keptAwake);
