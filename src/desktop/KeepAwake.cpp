/*
 * Answers from the play state alone except in Transitioning, which repeats the previous answer and
 * so never begins a hold.
 */
#include "desktop/KeepAwake.h"

bool KeepAwake(TPlayState state, bool keptAwake)
{
    switch (state) {
    case TPlayState::Playing:
        return true;
    case TPlayState::Transitioning:
        return keptAwake;
    case TPlayState::Fresh:
    case TPlayState::Stopped:
    case TPlayState::MediaEnded:
    case TPlayState::Ready:
        return false;
    }
    return false;
}
