#pragma once
#include <cstdint>
#include <unordered_map>

// Holds the engine's own playlist expansion (PLS, M3U it reads itself) to
// the resolver's limits, so that a playlist leading back to itself runs out
// after a few requests. One guard per open: it counts the opens made for it
// and how deep in nested playlists each entry sits.
//
// Told what the engine does, it answers whether an open may go on; it owns
// nothing and calls nothing.
class TPlaylistExpansionGuard {
public:
    // Entry `playlist` was a playlist; it expanded into `count` entries
    // numbered from `first`, one level deeper than itself.
    void Expanded(int64_t playlist, int64_t first, int count);
    // Counts one open of playlist entry `entry` (the station's own address
    // or one it expanded into); false once the opens or the nesting go past
    // the limits.
    bool MayOpen(int64_t entry);

private:
    int DepthOf(int64_t entry) const;

    int opens_ = 0;
    std::unordered_map<int64_t, int> depth_;
};
