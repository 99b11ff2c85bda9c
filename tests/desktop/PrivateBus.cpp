/*
 * Gives tests a D-Bus daemon of their own and the means to watch what happens on it. A TPrivateBus
 * starts the daemon and learns its address, which Connect and Playerctl then use to reach it,
 * while TPropertiesRecorder collects the player's property changes from a connection.
 * StandardErrorOf stands apart and captures what a piece of code writes to standard error.
 */
#include "desktop/PrivateBus.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUuid>
#include <QTemporaryFile>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <QCoreApplication>
#include <QThread>

namespace {

// The process's own session bus points at nowhere, set before main() runs and
// so before Qt could connect anywhere: a test never reaches the desktop's
// bus, and the program's default path meets no bus at all.
const bool kNoDesktopBus = setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress, 1) == 0;

} // namespace

TPrivateBus::TPrivateBus()
{
    // The daemon prints its address as a line on descriptor 1, and --nofork keeps it the very
    // process that daemon_ started. If either step fails, address_ keeps its initial value.
    if (!daemon_.Start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")}))
        return;
    if (const auto address = daemon_.NextLine(5000))
        address_ = QString::fromUtf8(*address);
}

TPrivateBus::~TPrivateBus()
{
    End();
    for (const QString& name : std::as_const(connections_))
        QDBusConnection::disconnectFromBus(name);
}

QDBusConnection TPrivateBus::Connect(const QString& name)
{
    // connectToBus hands back the existing connection when a name is already in use, so the random
    // suffix gives each call a fresh one.
    const QString unique = name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128);
    connections_ << unique;
    return QDBusConnection::connectToBus(address_, unique);
}

void TPrivateBus::End() { daemon_.End(); }

TClientRun Playerctl(const TPrivateBus& bus, const QStringList& arguments)
{
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    client.setProcessEnvironment(environment);
    // Events keep running while the client does, so a player served from this thread can answer
    // it; a blocking wait would hold up that answer.
    QEventLoop loop;
    QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&client, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    client.start(QStringLiteral("playerctl"), arguments);
    loop.exec();
    TClientRun run;
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(5000);
        return run;
    }
    run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    run.out = QString::fromUtf8(client.readAllStandardOutput());
    run.err = QString::fromUtf8(client.readAllStandardError());
    return run;
}

TPropertiesRecorder::TPropertiesRecorder(QDBusConnection bus, const QString& service)
{
    bus.connect(service, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this, SLOT(Changed(QString, QVariantMap, QStringList)));
}

QByteArray StandardErrorOf(const std::function<void()>& action)
{
    QTemporaryFile sink;
    if (!sink.open())
        return "cannot capture standard error";
    // Text buffered earlier must go to the real standard error, and the second flush must push the
    // action's text into the file before the descriptor is switched back.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(sink.handle(), STDERR_FILENO);
    action();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    sink.seek(0);
    return sink.readAll();
}

bool TPropertiesRecorder::WaitFor(int count)
{
    return SpinUntil([&] { return changes.size() >= count; }, 5000);
}

void TPropertiesRecorder::Changed(const QString& interfaceName, const QVariantMap& changed, const QStringList&)
{
    // PropertiesChanged names the interface it speaks for, and only the player's changes count
    // toward WaitFor.
    if (interfaceName == QStringLiteral("org.mpris.MediaPlayer2.Player"))
        changes << changed;
}
