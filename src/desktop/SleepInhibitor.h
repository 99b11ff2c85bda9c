#pragma once
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <functional>
#include <optional>
#include <variant>

class QDBusPendingCallWatcher;
class TPlayer;
enum class TPlayState;

// Keeps the computer from going idle or to sleep while a station sounds
// (KeepAwake), through the first of the desktop's ways that answers:
//   1. the desktop portal (org.freedesktop.portal.Inhibit, idle and suspend),
//   2. the screen saver (org.freedesktop.ScreenSaver Inhibit/UnInhibit),
//   3. logind on the system bus (Inhibit "sleep:idle", held as a file).
// The way that worked is kept for later stations. Calls never block: a
// request still unanswered when playback stops is let go once the answer
// comes. A bus that is not there, or a desktop with none of the ways, means
// nothing is held and nothing is said. Whatever is held goes with this object;
// the desktop also lets go of a program that ends.
class TSleepInhibitor : public QObject {
    Q_OBJECT
public:
    // `systemBus` is called only when logind's turn comes.
    TSleepInhibitor(TPlayer& player, QDBusConnection session, std::function<QDBusConnection()> systemBus,
                    QObject* parent = nullptr);
    ~TSleepInhibitor() override;

    enum class TState { Free, Asking, Held };
    TState State() const { return state_; }

private:
    enum class TWay { Portal, ScreenSaver, Login, None };
    // The portal's request, the screen saver's cookie, logind's file.
    using THold = std::variant<std::monostate, QDBusObjectPath, uint, QDBusUnixFileDescriptor>;

    void PlayerChanged(TPlayState state);
    // Asks `way`, or the next way whose bus is there.
    void Ask(TWay way);
    void Answered(QDBusPendingCallWatcher* answer, TWay way);
    void Release();

    QDBusConnection session_;
    std::function<QDBusConnection()> systemBus_;
    std::optional<QDBusConnection> system_;
    TState state_ = TState::Free;
    bool wanted_ = false;
    TWay firstWay_ = TWay::Portal;
    THold hold_;
};
