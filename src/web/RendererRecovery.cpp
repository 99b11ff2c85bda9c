/*
 * Chooses the response by counting ends that come close together.
 */
#include "web/RendererRecovery.h"

TRendererAction TRendererRecovery::RendererEnded(int64_t nowMs)
{
    // With a 30000 ms window, ends at 0, 29999 and 59999 count 1, 2, 1.
    const bool soonAfterTheLast = endsInARow_ > 0 && nowMs - lastEndMs_ < repeatWindowMs_;
    endsInARow_ = soonAfterTheLast ? endsInARow_ + 1 : 1;
    lastEndMs_ = nowMs;
    switch (endsInARow_) {
    case 1:
        return TRendererAction::Reload;
    case 2:
        return TRendererAction::ShowOfflinePage;
    default:
        return TRendererAction::LeaveBlank;
    }
}
