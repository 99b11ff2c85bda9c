#pragma once
#include <cstdint>

// What the web pane does when its page's renderer process has ended.
enum class TRendererAction {
    Reload,          // load the page again, in a new renderer
    ShowOfflinePage, // our own page in place of one that keeps ending its renderer
    LeaveBlank,      // even our page ended it: start no more renderers for now
};

// The renderer's end (killed, out of memory, crashed) leaves the pane blank
// for good unless the pane acts. The first end is answered by one reload;
// an end that comes within `repeatWindowMs` of the one before (a page that
// ends its renderer each time it loads, a machine out of memory) gets our
// offline page instead of a loop of reloads, and a third one nothing. An end
// after a quiet while starts afresh. It is told what happened and answers;
// it holds no timer, and times are given to it (milliseconds on any steady
// clock).
class TRendererRecovery {
public:
    explicit TRendererRecovery(int64_t repeatWindowMs = 30 * 1000) : repeatWindowMs_(repeatWindowMs) {}

    TRendererAction RendererEnded(int64_t nowMs);

private:
    int64_t repeatWindowMs_;
    int endsInARow_ = 0;
    int64_t lastEndMs_ = 0;
};
