// The limits on the engine's own playlist expansion, without an engine: the
// guard is told the entries the engine opens and the playlists they expand
// into, as the engine's events would tell it.
#include "playback/engine/PlaylistExpansionGuard.h"
#include "playlists/PlaylistLimits.h"

#include <gtest/gtest.h>

TEST(PlaylistExpansionGuard, FollowsNestingAsDeepAsTheResolverAndNoDeeper)
{
    struct Case {
        const char* what;
        int nestedPlaylists; // playlists below the station's own before the stream
        bool streamOpens;
    };
    const Case cases[] = {
        {"a stream named by the station itself", -1, true},
        {"a stream in the station's own playlist", 0, true},
        {"a stream behind as many nested playlists as the resolver follows", MaxPlaylistDepth, true},
        {"a stream one playlist deeper", MaxPlaylistDepth + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlaylistExpansionGuard guard;
        int64_t entry = 1;
        ASSERT_TRUE(guard.MayOpen(entry)); // the station's own address
        // Each playlist expands into one entry, numbered after it.
        for (int level = 0; level <= c.nestedPlaylists; ++level) {
            guard.Expanded(entry, entry + 1, 1);
            ++entry;
            if (level < c.nestedPlaylists) {
                ASSERT_TRUE(guard.MayOpen(entry)) << "playlist at level " << level + 1;
            }
        }
        EXPECT_EQ(guard.MayOpen(entry), c.streamOpens);
    }
}

TEST(PlaylistExpansionGuard, APlaylistNamingItselfRunsOutAfterTheResolversRequests)
{
    // Each open is the same playlist again, expanding into two entries.
    TPlaylistExpansionGuard guard;
    int opened = 0;
    int64_t next = 2;
    for (int64_t entry = 1; entry < 1000 && guard.MayOpen(entry); entry = next) {
        ++opened;
        guard.Expanded(entry, next, 2);
        next += 2;
    }
    EXPECT_LE(opened, MaxPlaylistFetches);
    EXPECT_GE(opened, 1);
}

TEST(PlaylistExpansionGuard, SiblingEntriesShareTheirPlaylistsDepth)
{
    // A playlist with many dead entries: each is tried, all at depth 1,
    // until the opens run out.
    TPlaylistExpansionGuard guard;
    ASSERT_TRUE(guard.MayOpen(1));
    guard.Expanded(1, 2, 40);
    int opened = 1;
    for (int64_t entry = 2; entry < 42 && guard.MayOpen(entry); ++entry)
        ++opened;
    EXPECT_EQ(opened, MaxPlaylistFetches);
}
