#include "desktop/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {

const QString kObjectPath = QStringLiteral("/net/kavora/radio");
const QString kInterface = QStringLiteral("net.kavora.radio.Instance");
constexpr int kHandOverMs = 500;
const QByteArray kRaiseRequest = "raise\n";

// The user's own runtime folder, or nothing: a socket in a folder that others
// can write to could be answered by someone else.
QString RuntimeFolder()
{
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

} // namespace

std::unique_ptr<TSingleInstance> TSingleInstance::Claim(const QDBusConnection& bus, const QString& busName)
{
    std::unique_ptr<TSingleInstance> instance(new TSingleInstance(bus));
    instance->role_ = instance->ClaimOnBus(busName);
    if (instance->role_ == TRole::Alone)
        instance->role_ = instance->ClaimLocally();
    return instance;
}

TSingleInstance::TSingleInstance(const QDBusConnection& bus) : bus_(bus) {}

TSingleInstance::~TSingleInstance()
{
    if (busName_.isEmpty())
        return;
    bus_.unregisterObject(kObjectPath);
    bus_.unregisterService(busName_);
}

void TSingleInstance::Raise()
{
    if (OnRaise)
        OnRaise();
}

TSingleInstance::TRole TSingleInstance::ClaimOnBus(const QString& busName)
{
    if (!bus_.isConnected() || busName.isEmpty())
        return TRole::Alone;
    // Twice: the holder may end between our request and our call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (bus_.registerService(busName)) {
            if (!bus_.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
                bus_.unregisterService(busName);
                return TRole::Alone;
            }
            busName_ = busName;
            return TRole::First;
        }
        const QDBusMessage call = QDBusMessage::createMethodCall(busName, kObjectPath, kInterface,
                                                                 QStringLiteral("Raise"));
        const QDBusMessage reply = bus_.call(call, QDBus::Block, kHandOverMs);
        // A holder too busy to answer in time is still there: it shows its window when it can.
        if (reply.type() != QDBusMessage::ErrorMessage
            || reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"))
            return TRole::HandedOver;
    }
    return TRole::Alone;
}

TSingleInstance::TRole TSingleInstance::ClaimLocally()
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return TRole::Alone;
    const QString socketPath = folder + QStringLiteral("/kavora-radio.socket");
    lock_ = std::make_unique<QLockFile>(folder + QStringLiteral("/kavora-radio.lock"));
    lock_->setStaleLockTime(0); // only a holder that is gone leaves a stale lock
    if (lock_->tryLock(0)) {
        QLocalServer::removeServer(socketPath); // left by a start that did not end cleanly
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_->listen(socketPath))
            return TRole::Alone;
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* peer = server_->nextPendingConnection()) {
                connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                    if (!peer->canReadLine())
                        return; // the rest of the line is still on its way
                    if (peer->readLine() == kRaiseRequest)
                        Raise();
                    peer->disconnectFromServer();
                });
            }
        });
        return TRole::First;
    }
    lock_.reset();
    // The holder may still be between taking the lock and listening.
    const QDeadlineTimer deadline(kHandOverMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(kRaiseRequest);
            socket.waitForBytesWritten(int(deadline.remainingTime()));
            return TRole::HandedOver;
        }
        QThread::msleep(20);
    }
    return TRole::Alone;
}
