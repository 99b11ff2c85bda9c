// When a station is opened ahead of the listener's asking and when that
// early connection is closed again: THeadStart over the station player on
// fake engines that log what is heard ("A+" when station A's sound goes
// out, "A-" when it stops).
#include "window/HeadStart.h"
#include "playback/StationPlayer.h"
#include "support/Fakes.h"
#include "support/QtPrinting.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

using S = std::vector<int>;
constexpr int Playing = PlayState::Playing, Trying = PlayState::Transitioning;

const QString kA = QStringLiteral("http://127.0.0.1:9/a.mp3");

struct TStation {
    QList<TFakeEngine*> engines;
    QStringList heard;
    std::unique_ptr<TStationPlayer> player = std::make_unique<TStationPlayer>(FakeEngines(engines, &heard));
    S states;

    TStation()
    {
        QObject::connect(player.get(), &TPlayer::StatusChange, [this] { states.push_back(player->playState()); });
    }
    // The engine whose latest open is `address`.
    TFakeEngine* OpenedWith(const QString& address)
    {
        for (TFakeEngine* engine : engines)
            if (!engine->opened.isEmpty() && engine->opened.back() == address)
                return engine;
        return nullptr;
    }
    int Opens() const
    {
        int count = 0;
        for (const TFakeEngine* engine : engines)
            count += int(engine->opened.size());
        return count;
    }
};

TDirectoryRow Row(const QString& address, TRowKind kind = TRowKind::Station)
{
    TDirectoryRow row;
    row.address = address;
    row.kind = kind;
    return row;
}

} // namespace

TEST(HeadStart, WhatIsOpenedAheadAndNeverAskedForIsClosedUnheard)
{
    struct Case {
        const char* what;
        std::function<void(THeadStart&)> after;
    };
    const Case cases[] = {
        {"the selection moves to a heading", [](THeadStart& h) { const auto r = Row({}, TRowKind::Heading); h.Selected(&r); }},
        {"the selection goes away", [](THeadStart& h) { h.Selected(nullptr); }},
        {"nobody asks for it within the hold", [](THeadStart&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStation station;
        THeadStart headStart(*station.player, {50, 150});
        const TDirectoryRow a = Row(kA);
        headStart.Selected(&a);
        headStart.Pressed(a);
        TFakeEngine* ahead = station.OpenedWith(kA);
        ASSERT_NE(ahead, nullptr);
        EXPECT_EQ(ahead->outputNow, QList<bool>{false});
        ahead->Play(128000);
        c.after(headStart);
        EXPECT_TRUE(SpinUntil([&] { return ahead->stops == 1; }, 3000)) << "the early connection is closed";
        EXPECT_EQ(station.states, S{});
        EXPECT_EQ(station.heard, QStringList{}) << "nothing is heard";
    }
}

TEST(HeadStart, AfterTheHoldPlayIsAFreshOpenAndAPressOpensAheadAgain)
{
    TStation station;
    THeadStart headStart(*station.player, {50, 150});
    const TDirectoryRow a = Row(kA);
    headStart.Selected(&a);
    ASSERT_TRUE(SpinUntil([&] { return station.OpenedWith(kA) != nullptr; }, 3000)) << "opened where it rests";
    TFakeEngine* ahead = station.OpenedWith(kA);
    ahead->Play(128000);
    ASSERT_TRUE(SpinUntil([&] { return ahead->stops == 1; }, 3000)) << "closed after the hold";
    EXPECT_EQ(station.Opens(), 1) << "a selection still resting is not opened again";

    // Play: opened again, its sound out at once, as near live as any open.
    station.player->setURL(kA);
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

TEST(HeadStart, AKeyboardWalkThroughFiftyRowsOpensOnlyWhereItRests)
{
    TStation station;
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
    EXPECT_TRUE(SpinUntil([&] { return station.Opens() > 0; }, 3000));
    Spin(150); // and nothing more
    EXPECT_EQ(station.Opens(), 1);
    EXPECT_NE(station.OpenedWith(QStringLiteral("http://127.0.0.1:9/s50.mp3")), nullptr) << "where it rested";
    EXPECT_EQ(station.states, S{});
}
