/*
 * Translates play states, track texts and volumes between the player's terms and those of MPRIS.
 * The functions keep no state, so the caller has to supply the track number and decide when it
 * changes.
 */
#include "desktop/MprisValues.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <algorithm>
#include <cmath>

QString MprisPlaybackStatus(TPlayState state)
{
    switch (state) {
    case TPlayState::Playing:
    case TPlayState::Transitioning:
        return QStringLiteral("Playing");
    case TPlayState::Fresh:
    case TPlayState::Stopped:
    case TPlayState::MediaEnded:
    case TPlayState::Ready:
        return QStringLiteral("Stopped");
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new state is not handled.
    return QStringLiteral("Stopped");
}

QVariantMap MprisMetadata(int track, const QString& stationName, const QString& title)
{
    if (stationName.isEmpty() && title.isEmpty())
        return {{QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    QVariantMap metadata;
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(QStringLiteral("/net/kavora/radio/track/%1").arg(track))));
    if (title.isEmpty()) {
        metadata.insert(QStringLiteral("xesam:title"), stationName);
    } else {
        metadata.insert(QStringLiteral("xesam:title"), title);
        // Desktops show the artist under the title: the station is what the
        // listener chose, the title is what it plays now.
        if (!stationName.isEmpty())
            metadata.insert(QStringLiteral("xesam:artist"), QStringList{stationName});
    }
    if (!stationName.isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), stationName);
    return metadata;
}

int PlayerVolumeFromMpris(double volume)
{
    // Infinity gives 100, minus infinity and NaN give 0. NaN has to be caught here, since clamp
    // would let it through to lround, whose result is then unspecified.
    if (!std::isfinite(volume))
        return volume > 0 ? 100 : 0;
    // Rounds to the nearest step: 0.256 becomes 26, and 1.7 is clamped to 1.0 and becomes 100.
    return int(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0));
}

double MprisVolumeFromPlayer(int volume) { return std::clamp(volume, 0, 100) / 100.0; }
