/*
 * Changes the player's volume and announces it, keeping no copy: the current value is read from
 * the player.
 */
#include "playback/VolumeControl.h"

#include "playback/Player.h"

#include <algorithm>

int SteppedVolume(int volume, int steps)
{
    // Wide enough that no count of steps can overflow.
    const long long stepped = static_cast<long long>(volume) + static_cast<long long>(steps) * kVolumeStep;
    // From 98, one step up gives 103, held to 100.
    return static_cast<int>(std::clamp(stepped, 0LL, 100LL));
}

TVolumeControl::TVolumeControl(TPlayer& player, QObject* parent) : QObject(parent), player_(player) {}

int TVolumeControl::Volume() const { return player_.volume(); }

void TVolumeControl::Set(int volume)
{
    const int held = std::clamp(volume, 0, 100);
    // Compared after clamping, so asking for 105 at 100 announces nothing.
    if (held == Volume())
        return;
    player_.setVolume(held);
    emit VolumeChange(Volume());
}
