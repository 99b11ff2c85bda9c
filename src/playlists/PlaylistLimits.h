#pragma once

// How far a station's playlists are followed, by the playlist resolver and
// by the engine's own expansion alike, so that a playlist leading back to
// itself ends after a few requests.
inline constexpr int MaxPlaylistDepth = 3;    // playlists nested below the station's own
inline constexpr int MaxPlaylistFetches = 16; // addresses opened for one activation
