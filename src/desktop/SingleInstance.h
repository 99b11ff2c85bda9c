#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// One player per desktop session. The first start holds a name where later
// starts look for it: `busName` on the session bus when there is one, else a
// socket in the user's runtime folder (XDG_RUNTIME_DIR). A later start asks
// the first to raise its window and ends; with neither, every start runs on
// its own, as if it were the first.
class TSingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.kavora.radio.Instance")
public:
    enum class TRole {
        First,      // this start holds the name
        HandedOver, // another start holds it and was asked to raise its window
        Alone,      // nowhere to hold a name: this start runs on its own
    };

    // Blocks for at most about a second when another start holds the name.
    static std::unique_ptr<TSingleInstance> Claim(const QDBusConnection& bus, const QString& busName);
    ~TSingleInstance() override;

    TRole Role() const { return role_; }

    // Called on the first start when a later one hands over to it.
    std::function<void()> OnRaise;

public slots:
    // The call a later start makes over the bus.
    Q_SCRIPTABLE void Raise();

private:
    explicit TSingleInstance(const QDBusConnection& bus);
    TRole ClaimOnBus(const QString& busName);
    TRole ClaimLocally();

    QDBusConnection bus_;
    QString busName_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    TRole role_ = TRole::Alone;
};
