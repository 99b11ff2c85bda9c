#pragma once
#include "support/ChildProcess.h"
#include "support/QtPrinting.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <ostream>

// What DBUS_SESSION_BUS_ADDRESS holds in the test process: no bus.
inline constexpr char kNoSessionBusAddress[] = "unix:path=/nonexistent/kavora-no-bus";

// A session bus of this test's own: a dbus-daemon started for it and ended
// by its pid, so that tests running side by side never meet.
class TPrivateBus {
public:
    TPrivateBus();
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    bool Started() const { return !address_.isEmpty(); }
    QString Address() const { return address_; }
    // A new connection of this process to the bus.
    QDBusConnection Connect(const QString& name);
    // Ends the daemon now, as when the desktop session goes away.
    void End();

private:
    TChildProcess daemon_;
    QString address_;
    QStringList connections_;
};

// Everything written to the process's standard error while `action` runs,
// by Qt's message handler or by anything below it.
QByteArray StandardErrorOf(const std::function<void()>& action);

struct TClientRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real MPRIS client on `bus` while this process's event loop keeps
// answering its calls.
TClientRun Playerctl(const TPrivateBus& bus, const QStringList& arguments);

// Every PropertiesChanged the player interface announces on a bus.
class TPropertiesRecorder : public QObject {
    Q_OBJECT
public:
    TPropertiesRecorder(QDBusConnection bus, const QString& service);
    // Waits (running the event loop) until `count` announcements have come.
    bool WaitFor(int count);
    QList<QVariantMap> changes;

public slots:
    void Changed(const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);
};
