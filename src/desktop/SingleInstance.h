#pragma once
#include "desktop/InstanceAddress.h"
#include "platform/LineServer.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLockFile;

// One player per desktop session. The first start holds a name where later
// starts look for it: `busName` on the session bus when there is one, else a
// socket in the user's runtime folder (XDG_RUNTIME_DIR). A later start asks
// the first to raise its window and ends once it has answered; a holder that
// does not answer (not our player, or hung) leaves the start to run on its
// own. With neither bus nor folder every start runs on its own.
class TSingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.kavora.radio.Instance")
public:
    enum class TRole {
        First,      // this start holds a name
        HandedOver, // the holder of the name answered: it raises its window
        Alone,      // no name to hold, or its holder does not answer: this start runs on its own
    };

    struct TOptions {
        // What an earlier ask found (the launcher's, before the window's
        // libraries were loaded): a holder that did not answer then is not asked again.
        TEarlierAsk earlier;
        // How the socket treats the peers that connect to it.
        TLineServer::TLimits peers;
    };

    // Blocks for at most about a second when another start holds the name.
    static std::unique_ptr<TSingleInstance> Claim(const QDBusConnection& bus, const QString& busName,
                                                  const TOptions& options);
    static std::unique_ptr<TSingleInstance> Claim(const QDBusConnection& bus, const QString& busName)
    {
        return Claim(bus, busName, TOptions{});
    }
    ~TSingleInstance() override;

    TRole Role() const { return role_; }

    // Called on the first start when a later one hands over to it.
    std::function<void()> OnRaise;

public slots:
    // The call a later start makes over the bus.
    Q_SCRIPTABLE void Raise();

private:
    explicit TSingleInstance(const QDBusConnection& bus);
    TRole ClaimOnBus(const QString& busName, THandOver earlier);
    TRole ClaimLocally(const TOptions& options);

    QDBusConnection bus_;
    QString busName_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<TLineServer> server_;
    TRole role_ = TRole::Alone;
};
