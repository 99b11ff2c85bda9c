#include "Fakes.h"
#include "Main.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Window, OpensWithCaption)
{
    QTemporaryDir dir;
    TFakes fakes;
    TRadio radio(FakePlatform(dir.filePath(QStringLiteral("lista.dat")), fakes));
    EXPECT_EQ(radio.windowTitle(), QStringLiteral("Kavora Radio v1.1"));
}
