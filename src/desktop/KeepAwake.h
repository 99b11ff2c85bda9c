#pragma once

// Whether the computer is to be kept awake while the player is in
// `playState`, given whether it is kept awake now: from the first sound of a
// station on, through a reconnect, a station switch or a wait for data, until
// the player stops, fails or plays to the end. A station still connecting
// for the first time is not listened to yet.
bool KeepAwake(int playState, bool keptAwake);
