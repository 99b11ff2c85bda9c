// The web engine's switches: ours added once, the environment's kept.
#include "web/WebEngineSetup.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of given switch strings through WebEngineSwitches and compares the whole resulting
// string, so order and spacing count as much as content.
TEST(WebEngineSwitches, OursJoinTheEnvironmentsOnceAndThePagesTreeOnlyForAssistiveTechnology)
{
    // Given switches come first in their own order, and whichever of ours is missing follows: "
    // --a   --b=1 " becomes "--a --b=1 --no-unsandboxed-zygote". A false flag adds no
    // accessibility switch but leaves a given one in place.
    const struct {
        const char* name;
        QByteArray given;
        bool assistiveTechnology;
        QByteArray switches;
    } cases[] = {
        {"nothing given, no screen reader", "", false, "--no-unsandboxed-zygote"},
        {"nothing given, a screen reader", "", true, "--no-unsandboxed-zygote --force-renderer-accessibility"},
        {"the terminal's switch stays first", "--log-level=3", true,
         "--log-level=3 --no-unsandboxed-zygote --force-renderer-accessibility"},
        {"asked for in the environment without a screen reader", "--force-renderer-accessibility", false,
         "--force-renderer-accessibility --no-unsandboxed-zygote"},
        {"ours given already", "--no-unsandboxed-zygote --force-renderer-accessibility", true,
         "--no-unsandboxed-zygote --force-renderer-accessibility"},
        {"stray spaces", "  --a   --b=1 ", false, "--a --b=1 --no-unsandboxed-zygote"},
    };
    for (const auto& c : cases) {
        // Names the row in both checks' failures, which don't end the loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WebEngineSwitches(c.given, c.assistiveTechnology), c.switches);
        // Feeds the result back in as the given switches, so one appended without looking for it
        // first would show up twice.
        EXPECT_EQ(WebEngineSwitches(WebEngineSwitches(c.given, c.assistiveTechnology), c.assistiveTechnology),
                  c.switches)
            << "a second call adds nothing";
    }
}

} // namespace
