/*
 * Settles which start of the program is the one that stays, by taking a name that a second holder
 * cannot take. Claim() tries the session bus first and turns to a lock file with a socket only
 * when the bus gives no result. A start that finds the name taken asks its holder, by a D-Bus call
 * or a line over the socket, and both ways end in Raise() there. The claim lasts as long as the
 * object, so the caller has to keep it.
 */
#include "desktop/SingleInstance.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QThread>

std::unique_ptr<TSingleInstance> TSingleInstance::Claim(const QDBusConnection& bus, const QString& busName,
                                                        const TOptions& options)
{
    std::unique_ptr<TSingleInstance> instance(new TSingleInstance(bus));
    instance->role_ = instance->ClaimOnBus(busName, options.earlier.bus);
    // Alone also comes back when the bus holder did not answer, so the lock and socket are tried
    // then too; First and HandedOver are final.
    if (instance->role_ == TRole::Alone)
        instance->role_ = instance->ClaimLocally(options);
    return instance;
}

TSingleInstance::TSingleInstance(const QDBusConnection& bus) : bus_(bus) {}

TSingleInstance::~TSingleInstance()
{
    // Set only once both name and object are registered, so an empty name leaves nothing to undo
    // on the bus. server_ is declared after lock_ and therefore goes before it, while the lock
    // still keeps other starts out.
    if (busName_.isEmpty())
        return;
    bus_.unregisterObject(QString::fromLatin1(instance::kObjectPath));
    bus_.unregisterService(busName_);
}

void TSingleInstance::Raise()
{
    if (OnRaise)
        OnRaise();
}

TSingleInstance::TRole TSingleInstance::ClaimOnBus(const QString& busName, THandOver earlier)
{
    if (!bus_.isConnected() || busName.isEmpty())
        return TRole::Alone;
    // Twice: the holder may end between our request and our call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (bus_.registerService(busName)) {
            if (!bus_.registerObject(QString::fromLatin1(instance::kObjectPath), this,
                                     QDBusConnection::ExportScriptableSlots)) {
                // A name without its object would leave later starts with nobody to call, so it is
                // given back.
                bus_.unregisterService(busName);
                return TRole::Alone;
            }
            busName_ = busName;
            return TRole::First;
        }
        if (earlier == THandOver::NotAnswered)
            return TRole::Alone; // asked a moment ago, in vain
        QDBusMessage call = QDBusMessage::createMethodCall(busName, QString::fromLatin1(instance::kObjectPath),
                                                           QString::fromLatin1(instance::kInterface),
                                                           QString::fromLatin1(instance::kMethod));
        call.setAutoStartService(false);
        const QDBusMessage reply = bus_.call(call, QDBus::Block, instance::kHandOverMs);
        switch (BusOutcome(reply.type() == QDBusMessage::ReplyMessage, reply.errorName().toStdString())) {
        case THandOver::Answered:
            return TRole::HandedOver;
        case THandOver::NotAnswered:
            return TRole::Alone; // not our player, or one that hangs: the listener gets a window all the same
        case THandOver::NobodyThere:
            break;
        }
    }
    return TRole::Alone;
}

TSingleInstance::TRole TSingleInstance::ClaimLocally(const TOptions& options)
{
    const QString folder = QFile::decodeName(PrivateRuntimeFolder().c_str());
    if (folder.isEmpty())
        return TRole::Alone;
    const std::string socketPath = QFile::encodeName(folder + QLatin1Char('/')).toStdString() + instance::kSocketName;
    lock_ = std::make_unique<QLockFile>(folder + QLatin1Char('/') + QLatin1String(instance::kLockName));
    lock_->setStaleLockTime(0); // only a holder that is gone leaves a stale lock
    if (lock_->tryLock(0)) {
        // Only the lock's holder gets here, so the socket of a running first start is not removed.
        QFile::remove(QFile::decodeName(socketPath.c_str())); // left by a start that did not end cleanly
        server_ = std::make_unique<TLineServer>(options.peers, [this](std::string_view line) {
            // kRequest includes the line end, which `line` comes without.
            if (std::string(line) + '\n' != instance::kRequest)
                return std::string();
            Raise();
            return std::string(instance::kAnswer);
        });
        return server_->Listen(socketPath) ? TRole::First : TRole::Alone;
    }
    lock_.reset();
    if (options.earlier.socket == THandOver::NotAnswered)
        return TRole::Alone; // asked a moment ago, in vain
    // The holder may still be between taking the lock and listening.
    const QDeadlineTimer deadline(instance::kHandOverMs);
    while (!deadline.hasExpired()) {
        // Each ask gets only the time left, so repeated tries share one kHandOverMs instead of
        // taking that long each.
        switch (AskOverSocket(socketPath, instance::kRequest, instance::kAnswer, int(deadline.remainingTime()))) {
        case THandOver::Answered:
            return TRole::HandedOver;
        case THandOver::NotAnswered:
            return TRole::Alone;
        case THandOver::NobodyThere:
            QThread::msleep(20);
            break;
        }
    }
    return TRole::Alone;
}
