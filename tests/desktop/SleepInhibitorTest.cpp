// The computer kept awake while a station sounds, through each of the
// desktop's ways, against fakes of them on private buses.
#include "desktop/DesktopFakes.h"
#include "desktop/KeepAwake.h"
#include "desktop/SleepInhibitor.h"
#include "features/DesktopFeatures.h"
#include "features/WindowFeatures.h"
#include "desktop/PrivateBus.h"
#include "support/Fakes.h"
#include "support/ListRows.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

using TState = TSleepInhibitor::TState;

// Playing keeps the computer awake whatever came before, Transitioning passes the earlier answer
// on, and the other states listed here end it. History therefore matters only in Transitioning:
// with keptAwake false it stays false, with keptAwake true it stays true.
TEST(KeepAwake, FromTheFirstSoundUntilThePlayerStopsFailsOrEnds)
{
    const struct {
        TPlayState state;
        bool keptAwake;
        bool keep;
    } cases[] = {
        {TPlayState::Transitioning, false, false}, // connecting: nobody listens yet
        {TPlayState::Playing, false, true},        {TPlayState::Playing, true, true},
        {TPlayState::Transitioning, true, true}, // a reconnect, a switch to another station
        {TPlayState::Stopped, true, false},        {TPlayState::MediaEnded, true, false},
        {TPlayState::Ready, true, false}, // failed, or a reconnect gave up
        {TPlayState::Fresh, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepAwake(c.state, c.keptAwake), c.keep) << "state " << int(c.state) << " kept " << c.keptAwake;
}

// What the desktop offers on the session bus (and logind on the "system" one).
enum class TOffer { Portal, ScreenSaver, PortalAndScreenSaver, LoginOnly };

// gtest puts this name at the end of a test's name in place of a number, and takes only letters,
// digits and underscores there. The array is indexed by the enumerator's value, so its order has
// to follow TOffer: LoginOnly is 3 and picks the fourth name. A new offer needs an entry here too.
std::string OfferName(const ::testing::TestParamInfo<TOffer>& offer)
{
    constexpr const char* names[] = {"Portal", "ScreenSaver", "PortalAndScreenSaver", "LoginOnly"};
    return names[int(offer.param)];
}

// The fakes and the inhibitor live in this one process but talk over real buses, so their calls
// and answers are delivered while Spin or SpinUntil runs the event loop. The fakes of one test
// share `calls`, which therefore shows the order in which the desktop was asked across all its
// ways.
class SleepInhibitor : public ::testing::TestWithParam<TOffer> {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use `inhibitor` and
    // the offered fakes without checking them. The fakes are published before the inhibitor is
    // made, so it meets a complete desktop whenever it looks.
    void SetUp() override
    {
        ASSERT_TRUE(session.Started() && system.Started()) << "dbus-daemon did not start";
        QDBusConnection sessionSide = session.Connect(QStringLiteral("desktop"));
        QDBusConnection systemSide = system.Connect(QStringLiteral("logind"));
        const TOffer offer = GetParam();
        if (offer == TOffer::Portal || offer == TOffer::PortalAndScreenSaver) {
            portal = std::make_unique<TFakePortal>(sessionSide, calls);
            ASSERT_TRUE(PublishFake(sessionSide, QStringLiteral("org.freedesktop.portal.Desktop"),
                                    QStringLiteral("/org/freedesktop/portal/desktop"), portal.get()));
        }
        if (offer == TOffer::ScreenSaver || offer == TOffer::PortalAndScreenSaver) {
            screenSaver = std::make_unique<TFakeScreenSaver>(sessionSide, calls);
            ASSERT_TRUE(PublishFake(sessionSide, QStringLiteral("org.freedesktop.ScreenSaver"),
                                    QStringLiteral("/org/freedesktop/ScreenSaver"), screenSaver.get()));
        }
        // logind is always there: it is asked only when the session offers nothing.
        login = std::make_unique<TFakeLogin>(systemSide, calls);
        ASSERT_TRUE(PublishFake(systemSide, QStringLiteral("org.freedesktop.login1"),
                                QStringLiteral("/org/freedesktop/login1"), login.get()));
        // The system bus is handed over as a function, so that connection is opened only if the
        // inhibitor calls for it; the session connection exists from the start.
        inhibitor = std::make_unique<TSleepInhibitor>(player, session.Connect(QStringLiteral("program")),
                                                      [this] { return system.Connect(QStringLiteral("program")); });
    }

    // Lines a fake records for each hold: logind sees no release, its file just closes.
    qsizetype LinesPerHold() const { return GetParam() == TOffer::LoginOnly ? 1 : 2; }
    // The way the desktop was asked, as the fake records it.
    QString Hold() const
    {
        // The portal and the ScreenSaver are both recorded as plain Inhibit, so this line cannot
        // tell them apart. Their release lines can: Close for the one, UnInhibit for the other.
        return GetParam() == TOffer::LoginOnly ? QStringLiteral("Inhibit block") : QStringLiteral("Inhibit");
    }
    bool Released(qsizetype holds)
    {
        // With logind there is no release line to count, so the closing of the handed-out files is
        // awaited and `holds` plays no part.
        if (GetParam() == TOffer::LoginOnly)
            return SpinUntil([&] { return login->AllReleased(); }, 5000);
        // One line for the hold and one for its release: after the third hold has ended, 6 lines
        // are expected.
        return SpinUntil([&] { return calls.size() == 2 * holds; }, 5000);
    }

    // Members are destroyed from the last to the first: the inhibitor goes before the player it
    // follows, the fakes before the `calls` they write to, and the buses after everything
    // connected to them. Keep this order when adding members.
    TPrivateBus session;
    TPrivateBus system;
    QStringList calls;
    std::unique_ptr<TFakePortal> portal;
    std::unique_ptr<TFakeScreenSaver> screenSaver;
    std::unique_ptr<TFakeLogin> login;
    TFakePlayer player;
    std::unique_ptr<TSleepInhibitor> inhibitor;
};

TEST_P(SleepInhibitor, HeldWhileAStationSoundsAndLetGoAtStopAtTheEndAndAtAFailure)
{
    // All three endings run against one inhibitor, so each round also shows that it can ask again
    // after letting go.
    const TPlayState endings[] = {TPlayState::Stopped, TPlayState::MediaEnded, TPlayState::Ready};
    qsizetype holds = 0;
    for (const TPlayState ending : endings) {
        SCOPED_TRACE(int(ending));
        player.Report(TPlayState::Transitioning);
        // That nothing was asked cannot be waited for, so the loop runs for a moment to let a
        // wrong request arrive and be counted.
        Spin(50);
        EXPECT_EQ(calls.size(), LinesPerHold() * holds) << "asked while the station only connects";

        player.Report(TPlayState::Playing, 128000);
        ++holds;
        ASSERT_TRUE(SpinUntil([&] { return inhibitor->State() == TState::Held; }, 5000))
            << calls.join(", ").toStdString();
        // Reconnects and the next sound ask nothing more.
        for (const TPlayState state : {TPlayState::Playing, TPlayState::Transitioning, TPlayState::Playing})
            player.Report(state, 128000);
        Spin(50);
        // Earlier rounds are complete and this one has only its hold: in the third round that is 2
        // * 2 + 1 = 5 lines for the portal, and 1 * 2 + 1 = 3 for logind.
        ASSERT_EQ(calls.size(), LinesPerHold() * (holds - 1) + 1) << calls.join(", ").toStdString();
        EXPECT_EQ(calls.back(), Hold());

        player.Report(ending);
        // The state is Free as soon as the report returns, before the event loop runs again. The
        // desktop hears of it later, which is why the release is awaited separately; the next
        // round's count relies on that line being there.
        EXPECT_EQ(inhibitor->State(), TState::Free);
        ASSERT_TRUE(Released(holds)) << calls.join(", ").toStdString();
    }
    // With both on offer the portal's result is expected: the Close lines, with no UnInhibit among
    // them, show that the ScreenSaver was left alone. The rising numbers show that each release
    // names its own hold.
    switch (GetParam()) {
    case TOffer::Portal:
    case TOffer::PortalAndScreenSaver:
        EXPECT_EQ(portal->lastFlags, 4u | 8u) << "suspend and idle";
        EXPECT_FALSE(portal->lastReason.isEmpty());
        EXPECT_EQ(calls, (QStringList{"Inhibit", "Close 1", "Inhibit", "Close 2", "Inhibit", "Close 3"}));
        break;
    case TOffer::ScreenSaver:
        EXPECT_EQ(calls, (QStringList{"Inhibit", "UnInhibit 1", "Inhibit", "UnInhibit 2", "Inhibit", "UnInhibit 3"}));
        break;
    case TOffer::LoginOnly:
        EXPECT_EQ(login->lastWhat, QStringLiteral("sleep:idle"));
        break;
    }
}

TEST_P(SleepInhibitor, LetGoWhenTheProgramEndsWhilePlaying)
{
    player.Report(TPlayState::Playing, 128000);
    ASSERT_TRUE(SpinUntil([&] { return inhibitor->State() == TState::Held; }, 5000));
    // The player still reports Playing here, so the release can come only from the inhibitor's
    // destructor.
    inhibitor.reset();
    EXPECT_TRUE(Released(1)) << calls.join(", ").toStdString();
}

// The names come out as
// EachWayOfTheDesktop/SleepInhibitor.LetGoWhenTheProgramEndsWhilePlaying/Portal, which a test
// filter can pick by its last part.
INSTANTIATE_TEST_SUITE_P(EachWayOfTheDesktop, SleepInhibitor,
                         ::testing::Values(TOffer::Portal, TOffer::ScreenSaver, TOffer::PortalAndScreenSaver,
                                           TOffer::LoginOnly),
                         OfferName);

TEST(SleepInhibitorAnswer, AStopBeforeTheDesktopAnswersLetsGoOnceItAnswers)
{
    TPrivateBus session;
    ASSERT_TRUE(session.Started());
    QStringList calls;
    QDBusConnection desktop = session.Connect(QStringLiteral("desktop"));
    TFakeScreenSaver screenSaver(desktop, calls);
    // The fake records the request but keeps its reply back until Answer() is called, which holds
    // the inhibitor in Asking for as long as the test needs.
    screenSaver.holdAnswers = true;
    ASSERT_TRUE(PublishFake(desktop, QStringLiteral("org.freedesktop.ScreenSaver"),
                            QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver));
    TFakePlayer player;
    TSleepInhibitor inhibitor(player, session.Connect(QStringLiteral("program")),
                              [] { return QDBusConnection(QString()); });

    player.Report(TPlayState::Playing, 128000);
    // Waiting for the recorded call, not for the state, makes sure the request has reached the
    // fake and there is something for Answer() to reply to.
    ASSERT_TRUE(SpinUntil([&] { return calls == QStringList{"Inhibit"}; }, 5000)) << calls.join(", ").toStdString();
    EXPECT_EQ(inhibitor.State(), TState::Asking);
    // At the stop no answer has come, so there is no number yet to release the hold by. The
    // inhibitor has to remember the stop and send UnInhibit 1 when the number arrives; otherwise
    // the computer would stay awake with nothing playing.
    player.Report(TPlayState::Stopped);
    screenSaver.Answer();
    EXPECT_TRUE(SpinUntil(
        [&] {
            return calls == QStringList{"Inhibit", "UnInhibit 1"};
        },
        5000))
        << calls.join(", ").toStdString();
    EXPECT_EQ(inhibitor.State(), TState::Free);
}

TEST(SleepInhibitorAnswer, AnAnswerOfTheWrongTypeIsNoneAndTheNextWayIsAsked)
{
    TPrivateBus session;
    TPrivateBus system;
    ASSERT_TRUE(session.Started() && system.Started());
    QStringList calls;
    QDBusConnection desktop = session.Connect(QStringLiteral("desktop"));
    TFakeScreenSaver screenSaver(desktop, calls);
    screenSaver.answerWrongly = true;
    ASSERT_TRUE(PublishFake(desktop, QStringLiteral("org.freedesktop.ScreenSaver"),
                            QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver));
    QDBusConnection systemSide = system.Connect(QStringLiteral("logind"));
    TFakeLogin login(systemSide, calls);
    ASSERT_TRUE(PublishFake(systemSide, QStringLiteral("org.freedesktop.login1"),
                            QStringLiteral("/org/freedesktop/login1"), &login));
    TFakePlayer player;
    TSleepInhibitor inhibitor(player, session.Connect(QStringLiteral("program")),
                              [&] { return system.Connect(QStringLiteral("program")); });

    // The release is inside the captured action too, so a complaint from any step would show. An
    // ASSERT in this lambda leaves only the lambda; the checks after it still run.
    const QByteArray said = StandardErrorOf([&] {
        player.Report(TPlayState::Playing, 128000);
        ASSERT_TRUE(SpinUntil([&] { return inhibitor.State() == TState::Held; }, 5000))
            << calls.join(", ").toStdString();
        player.Report(TPlayState::Stopped);
        EXPECT_TRUE(SpinUntil([&] { return login.AllReleased(); }, 5000));
    });
    // No UnInhibit follows the first Inhibit: the wrongly typed answer gave no number to release,
    // and the hold that counts is logind's.
    EXPECT_EQ(calls, (QStringList{"Inhibit", "Inhibit block"}));
    EXPECT_EQ(said, QByteArray());
}

TEST(SleepInhibitorAnswer, WithoutAnyBusNothingIsHeldAndNothingSaid)
{
    TFakePlayer player;
    std::unique_ptr<TSleepInhibitor> inhibitor;
    const QByteArray said = StandardErrorOf([&] {
        // The inhibitor is made, used and destroyed within the capture, so that a warning from its
        // constructor or destructor is caught as well.
        inhibitor = std::make_unique<TSleepInhibitor>(player, QDBusConnection::sessionBus(), [] {
            return QDBusConnection::connectToBus(QString::fromLatin1(kNoSessionBusAddress),
                                                 QStringLiteral("no-system"));
        });
        player.Report(TPlayState::Playing, 128000);
        Spin(50);
        // Free, not Asking: with nobody to answer, the inhibitor must not be left waiting for a
        // reply.
        EXPECT_EQ(inhibitor->State(), TState::Free);
        player.Report(TPlayState::Stopped);
        inhibitor.reset();
    });
    EXPECT_EQ(said, QByteArray());
}

TEST(SleepInhibitorAnswer, TheProgramsFeaturesHoldItForTheWindowsPlayer)
{
    TPrivateBus session;
    ASSERT_TRUE(session.Started());
    QStringList calls;
    QDBusConnection desktop = session.Connect(QStringLiteral("desktop"));
    TFakeScreenSaver screenSaver(desktop, calls);
    ASSERT_TRUE(PublishFake(desktop, QStringLiteral("org.freedesktop.ScreenSaver"),
                            QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver));
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("lista.dat"));
    // The list needs one station to play. Its address is not expected to sound: the fake player's
    // states are reported by the test.
    WriteBytes(copy, "[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nKavora Pop=http://127.0.0.1:9/pop\r\n");
    TFakes fakes;
    const auto radioStarted = StartedRadio(FakePlatform(copy, fakes));
    TRadio& radio = *radioStarted;
    const auto windowFeatures = StartWindowFeatures(radio);
    auto features = StartDesktopFeatures(radio, windowFeatures->Volume(), session.Connect(QStringLiteral("program")));

    MakeCurrent(*radio.Lista, 0);
    radio.PlayBTNClick();
    fakes.player->Report(TPlayState::Playing, 128000);
    ASSERT_TRUE(SpinUntil([&] { return calls == QStringList{"Inhibit"}; }, 5000)) << calls.join(", ").toStdString();
    // The test reports no Stopped state itself; the button's own path has to lead to the release.
    radio.StopBTNClick();
    EXPECT_TRUE(SpinUntil(
        [&] {
            return calls == QStringList{"Inhibit", "UnInhibit 1"};
        },
        5000))
        << calls.join(", ").toStdString();

    radio.PlayBTNClick();
    fakes.player->Report(TPlayState::Playing, 128000);
    // The inhibitor is found as a QObject descendant of the features. Waiting for Held, not for
    // the recorded call, means the answer is in before the program ends.
    const auto* inhibitor = features->findChild<TSleepInhibitor*>();
    ASSERT_NE(inhibitor, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return inhibitor->State() == TState::Held; }, 5000)) << calls.join(", ").toStdString();
    radio.close();
    features.reset(); // the program's end
    // Two holds and two releases make 4 lines, and the last must name the second hold.
    EXPECT_TRUE(SpinUntil([&] { return calls.size() == 4; }, 5000)) << calls.join(", ").toStdString();
    EXPECT_EQ(calls.back(), QStringLiteral("UnInhibit 2"));
}

} // namespace
