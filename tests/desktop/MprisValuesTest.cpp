/*
 * Pins down the pure conversions between the player and its MPRIS face: play state to status text,
 * volume to a fraction and back, station to metadata map. The tests need neither a bus nor a
 * running player, as they pass plain values in and compare what comes out.
 */
#include "desktop/MprisValues.h"
#include "playback/Player.h"

#include <QDBusObjectPath>
#include <gtest/gtest.h>

namespace {

TEST(MprisValues, PlaybackStatusFollowsThePlayState)
{
    const struct {
        TPlayState state;
        const char* status;
    } cases[] = {
        {TPlayState::Fresh, "Stopped"}, // nothing played yet
        {TPlayState::Stopped, "Stopped"},       {TPlayState::Playing, "Playing"},
        {TPlayState::MediaEnded, "Stopped"},    // the source dropped
        {TPlayState::Transitioning, "Playing"}, // connecting: Stop must be what PlayPause does
        {TPlayState::Ready, "Stopped"},         // could not be opened
    };
    for (const auto& c : cases)
        EXPECT_EQ(MprisPlaybackStatus(c.state), QString::fromLatin1(c.status)) << int(c.state);
}

TEST(MprisValues, VolumeMapsBothWays)
{
    // 0.996 must give 100, so the scaled 99.6 is rounded, not cut off; -0.2 and 3.0 are held to
    // the ends of 0 to 100, and NaN has to come out as 0.
    const struct {
        double mpris;
        int player;
    } toPlayer[] = {{0.0, 0},
                    {0.5, 50},
                    {1.0, 100},
                    {0.004, 0},
                    {0.996, 100},
                    {-0.2, 0},
                    {3.0, 100},
                    {std::numeric_limits<double>::quiet_NaN(), 0},
                    {std::numeric_limits<double>::infinity(), 100}};
    for (const auto& c : toPlayer)
        EXPECT_EQ(PlayerVolumeFromMpris(c.mpris), c.player) << c.mpris;
    for (int volume : {0, 1, 37, 100})
        EXPECT_EQ(PlayerVolumeFromMpris(MprisVolumeFromPlayer(volume)), volume);
}

TEST(MprisValues, NoStationMeansNoTrack)
{
    // The 4 shows that a number alone does not make a track when the other arguments are empty.
    const QVariantMap none = MprisMetadata(4, {}, {});
    EXPECT_EQ(none.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    EXPECT_FALSE(none.contains(QStringLiteral("xesam:title")));
    // With the same name, the number alone must make the ids differ.
    EXPECT_NE(
        MprisMetadata(1, QStringLiteral("S"), {}).value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(),
        MprisMetadata(2, QStringLiteral("S"), {}).value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>());
}

} // namespace
