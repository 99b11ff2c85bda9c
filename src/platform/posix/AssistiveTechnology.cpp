/*
 * Decides whether a screen reader or similar client is in use, from an environment variable first
 * and the session bus second. The bus is asked only when the accessibility service already has an
 * owner, so that the question does not start it.
 */
#include "platform/AssistiveTechnology.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString kBusService = QStringLiteral("org.a11y.Bus");

// The session's accessibility switch, read as Qt's own AT-SPI bridge reads it.
bool StatusSays(const QDBusConnection& bus, const QString& property)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(kBusService, QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << property;
    // Blocks the caller for up to a second per property; an error, a timeout or an empty reply all
    // count as "off".
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

} // namespace

bool AssistiveTechnologyActive()
{
    // Qt's switch for clients that do not say they are there.
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        return true;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kBusService))
        return false;
    return StatusSays(bus, QStringLiteral("ScreenReaderEnabled")) || StatusSays(bus, QStringLiteral("IsEnabled"));
}
