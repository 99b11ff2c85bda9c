// Without a session bus the program runs as before and says nothing.
#include "Fakes.h"
#include "Main.h"
#include "MprisService.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

TEST(NoSessionBus, ThePlayerStillPlaysAndNothingIsSaid)
{
    // Stops the test before it asks for the session bus if the environment names any other
    // address, since the player could then be published on a real desktop.
    ASSERT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray(kNoSessionBusAddress));

    QTemporaryDir dir;
    TFakes fakes;
    TRadio radio(FakePlatform(dir.filePath(QStringLiteral("lista.dat")), fakes));
    auto* station = new QTreeWidgetItem(radio.Lista, {QStringLiteral("Kavora Pop"), QStringLiteral("http://127.0.0.1:9/pop")});
    station->setData(0, Qt::UserRole, int(TRowKind::Station));

    // Declared after the radio, so it would be destroyed first, and outside the lambda, so the
    // result can still be checked once the capture ends.
    std::unique_ptr<TMprisService> mpris;
    // The capture spans playing and stopping as well as publishing, because a missing bus could
    // also be complained about at a later state or title change.
    const QByteArray said = StandardErrorOf([&] {
        mpris = PublishOnDesktop(radio, QDBusConnection::sessionBus());
        radio.Lista->setCurrentItem(station);
        radio.PlayBTNClick();
        fakes.player->Report(PlayState::Playing, 128000);
        emit fakes.player->NowPlayingChange(QStringLiteral("A title"));
        radio.StopBTNClick();
    });
    EXPECT_FALSE(mpris);
    EXPECT_EQ(said, QByteArray());
    EXPECT_EQ(fakes.player->assigned, QStringList{QStringLiteral("http://127.0.0.1:9/pop")});
    EXPECT_EQ(fakes.player->stops, 1);
}

} // namespace
