/*
 * Stands in for three desktop services on D-Bus and writes the calls it gets into a list owned by
 * the test. The portal gives out a request object per hold, the screen saver a number, and the
 * login service a pipe end whose closing can be observed. PublishFake puts any of them on a bus.
 */
#include "desktop/DesktopFakes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

TFakePortal::TFakePortal(QDBusConnection bus, QStringList& calls) : bus_(std::move(bus)), calls_(calls) {}

QDBusObjectPath TFakePortal::Inhibit(const QString&, uint flags, const QVariantMap& options)
{
    lastFlags = flags;
    lastReason = options.value(QStringLiteral("reason")).toString();
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/test/%1").arg(++made_);
    // The counter makes each path its own, and Close logs its last part: "Close 1" for the first.
    // The portal is the parent and deletes the requests with itself.
    bus_.registerObject(path, new TFakePortalRequest(path, calls_, this), QDBusConnection::ExportAllSlots);
    calls_ << QStringLiteral("Inhibit");
    return QDBusObjectPath(path);
}

TFakePortalRequest::TFakePortalRequest(QString path, QStringList& calls, QObject* parent)
    : QObject(parent), path_(std::move(path)), calls_(calls)
{}

void TFakePortalRequest::Close() { calls_ << QStringLiteral("Close ") + path_.section(QLatin1Char('/'), -1); }

TFakeScreenSaver::TFakeScreenSaver(QDBusConnection bus, QStringList& calls) : bus_(std::move(bus)), calls_(calls) {}

uint TFakeScreenSaver::Inhibit(const QString&, const QString&)
{
    calls_ << QStringLiteral("Inhibit");
    if (answerWrongly) {
        // With a delayed reply Qt does not send the return value, so the 0 below goes nowhere.
        setDelayedReply(true);
        bus_.send(message().createReply(QVariant::fromValue(QStringLiteral("cookie"))));
        return 0;
    }
    if (holdAnswers) {
        setDelayedReply(true);
        held_.push_back(message());
        return 0;
    }
    return next_++;
}

void TFakeScreenSaver::Answer()
{
    // Cookies are given out in the order the requests came.
    for (const QDBusMessage& request : held_)
        bus_.send(request.createReply(QVariant::fromValue(next_++)));
    held_.clear();
}

void TFakeScreenSaver::UnInhibit(uint cookie) { calls_ << QStringLiteral("UnInhibit %1").arg(cookie); }

TFakeLogin::TFakeLogin(QDBusConnection, QStringList& calls) : calls_(calls) {}

TFakeLogin::~TFakeLogin()
{
    for (int fd : ours_)
        close(fd);
}

QDBusUnixFileDescriptor TFakeLogin::Inhibit(const QString& what, const QString&, const QString&, const QString& mode)
{
    calls_ << QStringLiteral("Inhibit ") + mode;
    lastWhat = what;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return {};
    ours_.push_back(ends[0]);
    QDBusUnixFileDescriptor theirs(ends[1]); // a copy of its own
    // The descriptor object holds a duplicate; with this one left open, the reading end would see
    // no hang-up.
    close(ends[1]);
    return theirs;
}

bool TFakeLogin::AllReleased() const
{
    for (int fd : ours_) {
        // A timeout of 0 asks for the present state without waiting.
        pollfd watch{fd, POLLIN, 0};
        // The reading end reports a hang-up once no writing end is left open.
        if (poll(&watch, 1, 0) != 1 || !(watch.revents & POLLHUP))
            return false;
    }
    return true;
}

bool PublishFake(QDBusConnection bus, const QString& service, const QString& path, QObject* object)
{
    // The object goes first, so that whoever sees the name appear finds the object behind it.
    return bus.registerObject(path, object, QDBusConnection::ExportAllSlots) && bus.registerService(service);
}
