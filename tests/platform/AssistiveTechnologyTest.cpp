// Whether the session runs an assistive technology, asked without a session
// bus (as in this test process): no answer, nothing said, unless Qt's own
// switch says one is there.
#include "desktop/PrivateBus.h"
#include "platform/AssistiveTechnology.h"

#include <gtest/gtest.h>

namespace {

TEST(AssistiveTechnology, WithoutASessionBusOnlyQtsSwitchSaysOneRuns)
{
    ASSERT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray(kNoSessionBusAddress));
    for (const bool alwaysOn : {false, true}) {
        SCOPED_TRACE(alwaysOn ? "QT_LINUX_ACCESSIBILITY_ALWAYS_ON set" : "nothing set");
        if (alwaysOn)
            qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        else
            qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        bool active = !alwaysOn;
        const QByteArray said = StandardErrorOf([&] { active = AssistiveTechnologyActive(); });
        EXPECT_EQ(active, alwaysOn);
        EXPECT_EQ(said, QByteArray());
    }
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
}

} // namespace
