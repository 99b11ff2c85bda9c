#include "support/Fakes.h"
#include "playback/Reconnect.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Short times so a whole give-up fits in a test: first try after 20 ms,
// at most 80 ms apart, give up after 400 ms.
const TReconnectTimes kFast{20, 80, 400};

void Spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// An engine whose every try fails at once, remembering when it was tried.
struct TFailingEngine : TFakePlayer {
    QElapsedTimer clock;
    QList<qint64> triedAt;
    TFailingEngine() { clock.start(); }
    void setURL(const QString& address) override
    {
        TFakePlayer::setURL(address);
        triedAt << clock.elapsed();
        Report(PlayState::Ready);
    }
};

} // namespace

TEST(Reconnect, DroppedStreamIsTriedAgainUntilSoundReturns)
{
    TFakePlayer engine;
    TReconnect reconnect(engine, kFast);
    reconnect.Watch(QStringLiteral("http://127.0.0.1/live"));
    engine.Report(PlayState::Playing, 128000);
    engine.Report(PlayState::MediaEnded);
    EXPECT_TRUE(reconnect.Retrying());
    Spin(60);
    ASSERT_EQ(engine.assigned, QStringList{QStringLiteral("http://127.0.0.1/live")});
    engine.Report(PlayState::Playing, 128000);
    EXPECT_FALSE(reconnect.Retrying());
    Spin(200);
    EXPECT_EQ(engine.assigned.size(), 1);
}

TEST(Reconnect, TriesGrowApartAndEndAfterTheLimit)
{
    TFailingEngine engine;
    TReconnect reconnect(engine, kFast);
    int gaveUp = 0;
    QObject::connect(&reconnect, &TReconnect::GaveUp, [&gaveUp] { ++gaveUp; });
    reconnect.Watch(QStringLiteral("http://127.0.0.1/live"));
    engine.Report(PlayState::Playing, 128000);
    const qint64 dropped = engine.clock.elapsed();
    engine.Report(PlayState::Ready); // the stream broke
    Spin(700);
    EXPECT_EQ(gaveUp, 1);
    EXPECT_FALSE(reconnect.Retrying());
    ASSERT_GE(engine.triedAt.size(), 4);
    // 20, 40, 80, 80... ms apart.
    EXPECT_GE(engine.triedAt[0] - dropped, 20);
    EXPECT_GE(engine.triedAt[1] - engine.triedAt[0], 38);
    EXPECT_GE(engine.triedAt[2] - engine.triedAt[1], 78);
    for (int i = 3; i < engine.triedAt.size(); ++i)
        EXPECT_LT(engine.triedAt[i] - engine.triedAt[i - 1], 80 + 40) << i;
    EXPECT_LE(engine.triedAt.last() - dropped, 400 + 40);
}

TEST(Reconnect, StopNewActivationAndNeverPlayedEndRetries)
{
    struct Case {
        const char* what;
        std::function<void(TReconnect&, TFakePlayer&)> act;
    };
    const Case cases[] = {
        {"cancel (Stop, close)", [](TReconnect& r, TFakePlayer&) { r.Cancel(); }},
        {"new activation", [](TReconnect& r, TFakePlayer&) { r.Watch(QStringLiteral("http://127.0.0.1/other")); }},
    };
    for (const Case& c : cases) {
        TFakePlayer engine;
        TReconnect reconnect(engine, kFast);
        reconnect.Watch(QStringLiteral("http://127.0.0.1/live"));
        engine.Report(PlayState::Playing, 128000);
        engine.Report(PlayState::MediaEnded);
        c.act(reconnect, engine);
        Spin(100);
        EXPECT_TRUE(engine.assigned.isEmpty()) << c.what;
        EXPECT_FALSE(reconnect.Retrying()) << c.what;
    }

    // A station that never played is not retried: its failure is final.
    TFakePlayer engine;
    TReconnect reconnect(engine, kFast);
    reconnect.Watch(QStringLiteral("http://127.0.0.1/live"));
    engine.Report(PlayState::Transitioning);
    engine.Report(PlayState::Ready);
    Spin(100);
    EXPECT_TRUE(engine.assigned.isEmpty());
}
