// When a station is opened ahead of the listener's asking and when that
// early connection is closed again: THeadStart over the station player on
// fake engines that log what is heard ("A+" when station A's sound goes
// out, "A-" when it stops).
#include "window/HeadStart.h"
#include "playback/StationPlayer.h"
#include "playback/engine/MpvEngine.h"
#include "support/Fakes.h"
#include "support/QtPrinting.h"
#include "support/TestStreams.h"
#include "support/Wait.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using S = std::vector<TPlayState>;
constexpr TPlayState Playing = TPlayState::Playing, Trying = TPlayState::Transitioning;

const QString kA = QStringLiteral("http://127.0.0.1:9/a.mp3");

struct TPlayerOnFakes {
    QList<TFakeEngine*> engines;
    QStringList heard;
    std::unique_ptr<TStationPlayer> player = std::make_unique<TStationPlayer>(FakeEngines(engines, &heard));
    S states;

    TPlayerOnFakes()
    {
        QObject::connect(player.get(), &TPlayer::StatusChange,
                         [this](const TPlayerStatus& status) { states.push_back(status.state); });
    }
    TFakeEngine* OpenedWith(const QString& address) { return EngineOpenedWith(engines, address); }
    int Opens() const { return OpensOf(engines); }
};

TDirectoryRow Row(const QString& address, TRowKind kind = TRowKind::Station)
{
    TDirectoryRow row;
    row.address = address;
    row.kind = kind;
    return row;
}

// Passes connections on to `target` and counts what the server sends.
class TCountingProxy {
public:
    explicit TCountingProxy(const QUrl& target) : target_(target)
    {
        listening_ = server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                ++connections;
                ++open;
                auto* upstream = new QTcpSocket(client);
                QObject::connect(client, &QTcpSocket::readyRead, upstream, [=] { upstream->write(client->readAll()); });
                QObject::connect(upstream, &QTcpSocket::readyRead, client, [=, this] {
                    const QByteArray bytes = upstream->readAll();
                    bytesFromServer += bytes.size();
                    client->write(bytes);
                });
                QObject::connect(client, &QTcpSocket::disconnected, [=, this] {
                    --open;
                    upstream->abort();
                    client->deleteLater();
                });
                upstream->connectToHost(QHostAddress::LocalHost, quint16(target_.port()));
            }
        });
    }
    bool Listening() const { return listening_; }
    QString Url() const
    {
        QUrl url = target_;
        url.setPort(server_.serverPort());
        return url.toString();
    }

    int connections = 0;
    int open = 0;
    qint64 bytesFromServer = 0;

private:
    QUrl target_;
    QTcpServer server_;
    bool listening_ = false;
};

} // namespace

TEST(HeadStart, WhatIsOpenedAheadAndNeverAskedForIsClosedUnheard)
{
    struct Case {
        const char* what;
        std::function<void(THeadStart&)> after;
        bool byItsTimer; // closed when its time runs out, not at once
    };
    const Case cases[] = {
        {"the selection moves to a heading",
         [](THeadStart& h) {
             const auto r = Row({}, TRowKind::Heading);
             h.Selected(&r);
         },
         false},
        {"the selection goes away", [](THeadStart& h) { h.Selected(nullptr); }, false},
        {"nobody asks for it within the hold", [](THeadStart&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlayerOnFakes station;
        THeadStart headStart(*station.player, {50, 150});
        const TDirectoryRow a = Row(kA);
        headStart.Selected(&a);
        headStart.Pressed(a);
        TFakeEngine* ahead = station.OpenedWith(kA);
        ASSERT_NE(ahead, nullptr);
        EXPECT_EQ(ahead->outputNow, QList<bool>{false});
        ahead->Play(128000);
        c.after(headStart);
        if (c.byItsTimer) {
            EXPECT_EQ(ahead->stops, 0) << "kept open while it may still be asked for";
            EXPECT_TRUE(SpinUntil([&] { return ahead->stops > 0; }, 5000));
        }
        EXPECT_EQ(ahead->stops, 1) << "the early connection is closed";
        ahead->Play(128000); // late news from the closed connection
        EXPECT_EQ(station.states, S{});
        EXPECT_EQ(station.heard, QStringList{}) << "nothing is heard";
    }
}

TEST(HeadStart, AfterTheHoldPlayIsAFreshOpenAndAPressOpensAheadAgain)
{
    TPlayerOnFakes station;
    THeadStart headStart(*station.player, {50, 150});
    const TDirectoryRow a = Row(kA);
    headStart.Selected(&a);
    ASSERT_TRUE(SpinUntil([&] { return station.OpenedWith(kA) != nullptr; }, 3000)) << "opened where it rests";
    TFakeEngine* ahead = station.OpenedWith(kA);
    ahead->Play(128000);
    ASSERT_TRUE(SpinUntil([&] { return ahead->stops == 1; }, 3000)) << "closed after the hold";
    EXPECT_EQ(station.Opens(), 1) << "a selection still resting is not opened again";

    // Play: opened again, its sound out at once, as near live as any open.
    station.player->Play({QString(), kA});
    TFakeEngine* fresh = station.OpenedWith(kA);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->outputNow.back(), true);
    fresh->Play(128000);
    EXPECT_EQ(station.states, (S{Trying, Playing}));
    EXPECT_EQ(station.heard, QStringList{"A+"});
    EXPECT_EQ(station.Opens(), 2);

    // Stopped, the first press of a double click opens it ahead again.
    station.player->stop();
    headStart.Pressed(a);
    EXPECT_EQ(station.Opens(), 3);
    EXPECT_EQ(ahead->outputNow, (QList<bool>{false, false})) << "on the second engine, held back";
}

TEST(HeadStart, AStationPlayedWithinTheHoldPlaysOnWhenTheHoldEnds)
{
    TPlayerOnFakes station;
    THeadStart headStart(*station.player, {50, 150});
    const TDirectoryRow a = Row(kA);
    headStart.Pressed(a);
    TFakeEngine* ahead = station.OpenedWith(kA);
    ASSERT_NE(ahead, nullptr);
    station.player->Play({QString(), kA});
    ahead->Play(128000);
    Spin(400); // past the hold
    EXPECT_EQ(ahead->stops, 0);
    EXPECT_TRUE(ahead->sounding);
    EXPECT_EQ(station.states, (S{Trying, Playing}));
    EXPECT_EQ(station.Opens(), 1);
}

TEST(HeadStart, AKeyboardWalkThroughFiftyRowsOpensOnlyWhereItRests)
{
    TPlayerOnFakes station;
    THeadStart headStart(*station.player, {100, 10000});
    const TDirectoryRow heading = Row({}, TRowKind::Heading);
    const TDirectoryRow link = Row(QStringLiteral("http://127.0.0.1:9/page.html"), TRowKind::Link);
    headStart.Selected(&heading);
    headStart.Selected(&link);
    for (int i = 1; i <= 50; ++i) {
        const TDirectoryRow row = Row(QStringLiteral("http://127.0.0.1:9/s%1.mp3").arg(i));
        headStart.Selected(&row);
        Spin(20); // a held key repeats about 30 times a second
    }
    EXPECT_TRUE(SpinUntil([&] { return station.Opens() > 0; }, 5000)) << "opened where it rests";
    EXPECT_EQ(station.Opens(), 1);
    EXPECT_NE(station.OpenedWith(QStringLiteral("http://127.0.0.1:9/s50.mp3")), nullptr) << "where it rested";
    EXPECT_EQ(station.states, S{});
}

// The real engine against icecast, with the program's own times: a
// selection that rests and is never played costs the station's server its
// first burst and a moment of stream, then the connection is closed, so a
// rest of any length costs no more.
TEST(HeadStartCost, ASelectionNeverPlayedCostsTheServerAtMost100KB)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    TCountingProxy proxy(QUrl(streams.Url(QStringLiteral("/tone.mp3"))));
    ASSERT_TRUE(proxy.Listening());
    {
        // A listener of our own first, until the server's burst is whole:
        // a source just started has less to send.
        QTcpSocket probe;
        qint64 received = 0;
        QObject::connect(&probe, &QTcpSocket::readyRead, [&] { received += probe.readAll().size(); });
        probe.connectToHost(QHostAddress::LocalHost, quint16(QUrl(streams.Url({})).port()));
        probe.write("GET /tone.mp3 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_TRUE(SpinUntil([&] { return received >= 64 * 1024; }, 15000));
    }
    TStationPlayer player(MpvEngines({.output = TSoundOutput::Nowhere}));
    THeadStart headStart(player);
    const TDirectoryRow row = Row(proxy.Url());
    headStart.Selected(&row);
    ASSERT_TRUE(SpinUntil([&] { return proxy.connections > 0; }, 5000)) << "opened where it rests";
    ASSERT_TRUE(SpinUntil([&] { return proxy.open == 0; }, 10000)) << "the early connection is closed";
    Spin(500); // the selection rests on: nothing is opened again
    EXPECT_EQ(proxy.connections, 1);
    EXPECT_GT(proxy.bytesFromServer, 60 * 1024) << "the engine read the server's burst";
    EXPECT_LE(proxy.bytesFromServer, 100 * 1024);
    std::printf("a rested selection never played: %lld bytes from the server\n",
                static_cast<long long>(proxy.bytesFromServer));
}
