#include "Fakes.h"
#include "Main.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Window, OpensWithCaption)
{
    QTemporaryDir dir;
    TRadioPlatform p;
    p.MakePlayer = [](QObject* parent) -> TPlayer* { return new TFakePlayer(parent); };
    p.MakeWebPane = [](QWidget* parent) -> TWebPane* { return new TFakeWebPane(parent); };
    p.Shell = std::make_unique<TFakeShell>();
    p.Transfer = std::make_unique<TFakeTransfer>();
    p.MessageBoxes = std::make_unique<TFakeMessageBoxes>();
    p.DirectoryBaseUrl = QStringLiteral("http://127.0.0.1:1/");
    p.LocalCopyPath = dir.filePath(QStringLiteral("lista.dat"));
    TRadio radio(std::move(p));
    EXPECT_EQ(radio.windowTitle(), QStringLiteral("Kavora Radio v1.1"));
}
