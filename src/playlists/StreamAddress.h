#pragma once
#include <QString>

// Whether an address from the directory (or from a playlist it points to) may
// be handed to the engine: http, https, mms, mmsh, mmst, rtsp or rtmp, with a
// host. Local paths, file:, data: and the engine's own schemes (av://,
// lavfi://, edl://, memory://...) are refused: the directory comes from the
// network and must never make the program open local files or devices.
bool IsPlayableStreamAddress(const QString& address);

// The address as the engine must be given it: mms:// is played as mmsh://,
// everything else is unchanged (surrounding spaces dropped).
QString EngineAddress(const QString& address);
