// Without a session bus the program runs as before and says nothing.
#include "support/Fakes.h"
#include "support/ListRows.h"
#include "Main.h"
#include "desktop/MprisService.h"
#include "features/PublishOnDesktop.h"
#include "features/WindowFeatures.h"
#include "desktop/PrivateBus.h"
#include "support/TestFiles.h"

#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

TEST(NoSessionBus, ThePlayerStillPlaysAndNothingIsSaid)
{
    // Stops here if the address was replaced, as the rest could otherwise publish on a real
    // desktop bus.
    ASSERT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray(kNoSessionBusAddress));

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("lista.dat"));
    WriteBytes(copy, "[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nKavora Pop=http://127.0.0.1:9/pop\r\n");
    // Declared before the radio and so destroyed after it, which keeps the fakes around for as
    // long as the radio may use them.
    TFakes fakes;
    const auto radioStarted = StartedRadio(FakePlatform(copy, fakes));
    TRadio& radio = *radioStarted;
    ASSERT_EQ(RowCount(*radio.Lista), 1);

    const auto features = StartWindowFeatures(radio);
    // Lives outside the lambda so that the result can be checked after the capture, and a service,
    // if one were made, would last through the whole play and stop round.
    std::unique_ptr<TMprisService> mpris;
    const QByteArray said = StandardErrorOf([&] {
        mpris = PublishOnDesktop(radio, features->Volume(), QDBusConnection::sessionBus());
        MakeCurrent(*radio.Lista, 0);
        radio.PlayBTNClick();
        fakes.player->Report(TPlayState::Playing, 128000);
        fakes.player->SetTitle(QStringLiteral("A title"));
        radio.StopBTNClick();
    });
    EXPECT_FALSE(mpris);
    EXPECT_EQ(said, QByteArray());
    // Comparing the whole list also catches a second assignment of the same address.
    EXPECT_EQ(fakes.player->assigned, QStringList{QStringLiteral("http://127.0.0.1:9/pop")});
    EXPECT_EQ(fakes.player->stops, 1);
}

} // namespace
