/*
 * Drives the policy that decides what happens each time a page's renderer ends, using only made-up
 * times in milliseconds, so neither a web engine nor real waiting is needed. Each end is judged by
 * its distance from the one before: an end after a long enough gap earns a reload, while quick
 * repeats step on to the offline page and then to nothing.
 */
#include "web/RendererRecovery.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using TAction = TRendererAction;

} // namespace

// Each row: the times the page's renderer ended, and what the pane does after each.
TEST(RendererRecovery, OneReloadThenOurPageThenNothingWhileTheRendererKeepsEnding)
{
    struct Case {
        const char* what;
        std::vector<int64_t> endsAtMs;
        std::vector<TAction> actions;
    };
    // The limit itself counts as outside: 1000 to 30999 is 29999 ms and escalates, 1000 to 31000
    // is exactly 30000 and reloads. In the row 0, 29000, 58000 both gaps are 29000, so the third
    // end still escalates though 58000 ms have passed since the first.
    const Case cases[] = {
        {"a renderer killed once is answered by a reload", {5000}, {TAction::Reload}},
        {"one that ends again soon after the reload gets our page",
         {5000, 9000},
         {TAction::Reload, TAction::ShowOfflinePage}},
        {"one that ends on our page too is left alone: no loop",
         {5000, 9000, 12000},
         {TAction::Reload, TAction::ShowOfflinePage, TAction::LeaveBlank}},
        {"and left alone as long as it keeps ending soon",
         {0, 100, 200, 300, 400},
         {TAction::Reload, TAction::ShowOfflinePage, TAction::LeaveBlank, TAction::LeaveBlank, TAction::LeaveBlank}},
        {"ends a quiet while apart are each answered by a reload",
         {5000, 40000, 80000},
         {TAction::Reload, TAction::Reload, TAction::Reload}},
        {"the while counts from the end before, not from the first",
         {0, 29000, 58000},
         {TAction::Reload, TAction::ShowOfflinePage, TAction::LeaveBlank}},
        {"just inside the while", {1000, 30999}, {TAction::Reload, TAction::ShowOfflinePage}},
        {"just outside it", {1000, 31000}, {TAction::Reload, TAction::Reload}},
        {"after a quiet while on our page the page is tried again",
         {0, 1000, 40000, 41000},
         {TAction::Reload, TAction::ShowOfflinePage, TAction::Reload, TAction::ShowOfflinePage}},
    };
    for (const Case& c : cases) {
        // A new object for each row, since it remembers earlier ends between calls.
        TRendererRecovery recovery(30000);
        std::vector<TAction> actions;
        for (const int64_t at : c.endsAtMs)
            actions.push_back(recovery.RendererEnded(at));
        EXPECT_EQ(actions, c.actions) << c.what;
    }
}
