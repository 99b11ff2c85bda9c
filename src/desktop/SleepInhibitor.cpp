/*
 * Keeps the computer awake while a station plays by holding an inhibition from the desktop. Each
 * status change sets wanted_, and Ask tries one way after another without blocking until Answered
 * gets a hold or none is left. The state moves from Free through Asking to Held, and Release
 * brings it back to Free. While an ask is in flight only wanted_ changes, and Answered settles the
 * difference when the reply comes.
 */
#include "desktop/SleepInhibitor.h"

#include "desktop/KeepAwake.h"
#include "playback/Player.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kReason = QStringLiteral("Kavora Radio plays a station");
const QString kApplication = QStringLiteral("Kavora Radio");

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
constexpr uint kPortalSuspendAndIdle = 4 | 8;
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kLoginService = QStringLiteral("org.freedesktop.login1");

// An answer that never comes must not keep the next way waiting for long.
constexpr int kAnswerTimeoutMs = 5000;

} // namespace

TSleepInhibitor::TSleepInhibitor(TPlayer& player, QDBusConnection session, std::function<QDBusConnection()> systemBus,
                                 QObject* parent)
    : QObject(parent), session_(std::move(session)), systemBus_(std::move(systemBus))
{
    connect(&player, &TPlayer::StatusChange, this,
            [this](const TPlayerStatus& status) { PlayerChanged(status.state); });
    // The player may already be playing, and no signal would tell of that, so its present status
    // is taken as the first change.
    PlayerChanged(player.Status().state);
}

TSleepInhibitor::~TSleepInhibitor()
{
    wanted_ = false;
    if (state_ == TState::Held)
        Release();
}

void TSleepInhibitor::PlayerChanged(TPlayState state)
{
    // An ask still in flight counts as being kept awake, so a reconnect that starts before the
    // answer does not cancel the wish.
    wanted_ = KeepAwake(state, state_ != TState::Free);
    if (wanted_ && state_ == TState::Free)
        Ask(firstWay_);
    else if (!wanted_ && state_ == TState::Held)
        Release();
}

void TSleepInhibitor::Ask(TWay way)
{
    QDBusMessage request;
    QDBusConnection* bus = &session_;
    switch (way) {
    case TWay::Portal:
        request =
            QDBusMessage::createMethodCall(kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
                                           QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
        request << QString() << kPortalSuspendAndIdle << QVariantMap{{QStringLiteral("reason"), kReason}};
        break;
    case TWay::ScreenSaver:
        request =
            QDBusMessage::createMethodCall(kScreenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                           QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
        request << kApplication << kReason;
        break;
    case TWay::Login:
        // The system bus is fetched only when this way is first needed, then kept for later asks.
        if (!system_)
            system_ = systemBus_();
        bus = &*system_;
        request =
            QDBusMessage::createMethodCall(kLoginService, QStringLiteral("/org/freedesktop/login1"),
                                           QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        request << QStringLiteral("sleep:idle") << kApplication << kReason << QStringLiteral("block");
        break;
    // All ways have failed. With the state back at Free, the next Playing status starts a new
    // round.
    case TWay::None:
        state_ = TState::Free;
        return;
    }
    // A way whose bus is absent is skipped at once. The next way is the next enum value, so the
    // order of TWay is the order of the tries, and None must come right after the last. Without a
    // session bus, Portal and ScreenSaver both fall through to Login.
    if (!bus->isConnected()) {
        Ask(TWay(int(way) + 1));
        return;
    }
    state_ = TState::Asking;
    auto* answer = new QDBusPendingCallWatcher(bus->asyncCall(request, kAnswerTimeoutMs), this);
    // The way travels with the call, because Answered needs it to read the reply as the right type
    // and to know which way comes next.
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, way](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        Answered(done, way);
    });
}

void TSleepInhibitor::Answered(QDBusPendingCallWatcher* answer, TWay way)
{
    // An answer of another type than the interface's counts as none.
    const auto take = [this](auto reply) {
        if (reply.isError())
            return false;
        // The type stored in hold_ records which way granted the hold: an object path for the
        // portal, a number for the screen saver, a file descriptor for logind. Release goes by
        // that type.
        hold_ = reply.value();
        return true;
    };
    bool held = false;
    switch (way) {
    case TWay::Portal:
        held = take(QDBusPendingReply<QDBusObjectPath>(*answer));
        break;
    case TWay::ScreenSaver:
        held = take(QDBusPendingReply<uint>(*answer));
        break;
    case TWay::Login:
        held = take(QDBusPendingReply<QDBusUnixFileDescriptor>(*answer));
        break;
    case TWay::None:
        return;
    }
    if (!held) {
        // If the player stopped in the meantime, the remaining ways are not tried.
        if (wanted_)
            Ask(TWay(int(way) + 1));
        else
            state_ = TState::Free;
        return;
    }
    // The way that worked is remembered, so the next ask starts there and does not wait on ways
    // that failed before it.
    firstWay_ = way;
    state_ = TState::Held;
    // The player stopped while the answer was on its way; the hold has to be taken first, since
    // only its value allows it to be given back.
    if (!wanted_)
        Release();
}

void TSleepInhibitor::Release()
{
    // Nobody waits for these answers: the hold is gone for us either way.
    if (const auto* request = std::get_if<QDBusObjectPath>(&hold_)) {
        session_.call(QDBusMessage::createMethodCall(kPortalService, request->path(),
                                                     QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Close")),
                      QDBus::NoBlock);
    } else if (const auto* cookie = std::get_if<uint>(&hold_)) {
        QDBusMessage release =
            QDBusMessage::createMethodCall(kScreenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                           QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
        // The screen saver service identifies the hold by the cookie it returned from Inhibit.
        release << *cookie;
        session_.call(release, QDBus::NoBlock);
    }
    // logind's hold ends with the last copy of its file, closed here.
    hold_ = std::monostate();
    state_ = TState::Free;
}
