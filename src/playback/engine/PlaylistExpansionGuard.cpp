#include "playback/engine/PlaylistExpansionGuard.h"

#include "playlists/PlaylistLimits.h"

void TPlaylistExpansionGuard::Expanded(int64_t playlist, int64_t first, int count)
{
    const int depth = DepthOf(playlist) + 1;
    for (int i = 0; i < count; ++i)
        depth_[first + i] = depth;
}

bool TPlaylistExpansionGuard::MayOpen(int64_t entry)
{
    ++opens_;
    // The station's own address is depth 0; the resolver follows playlists
    // nested MaxPlaylistDepth below it, and the stream sits one further down.
    return opens_ <= MaxPlaylistFetches && DepthOf(entry) <= MaxPlaylistDepth + 1;
}

int TPlaylistExpansionGuard::DepthOf(int64_t entry) const
{
    const auto found = depth_.find(entry);
    return found == depth_.end() ? 0 : found->second;
}
