/*
 * Carries the earlier answer through waits: false then Buffering stays false, Playing then
 * Buffering stays true.
 */
#include "desktop/KeepAwake.h"

#include "playback/Player.h"

bool KeepAwake(int playState, bool keptAwake)
{
    switch (playState) {
    case PlayState::Playing:
        return true;
    case PlayState::Buffering:
    case PlayState::Transitioning:
        return keptAwake;
    default:
        return false;
    }
}
