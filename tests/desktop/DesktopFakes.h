#pragma once
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// Small stand-ins for the desktop's services that keep a computer awake.
// Each records what it is asked as lines ("Inhibit", "UnInhibit 1") in
// `calls`, shared by all of them in one test.

// org.freedesktop.portal.Inhibit, with a request object per hold whose
// Close ends it.
class TFakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    TFakePortal(QDBusConnection bus, QStringList& calls);
    uint lastFlags = 0;
    QString lastReason;

public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options);

private:
    QDBusConnection bus_;
    QStringList& calls_;
    int made_ = 0;
};

class TFakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    TFakePortalRequest(QString path, QStringList& calls, QObject* parent);
public slots:
    void Close();

private:
    QString path_;
    QStringList& calls_;
};

// org.freedesktop.ScreenSaver. With `holdAnswers` set, Inhibit is answered
// only when Answer() is called.
class TFakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    TFakeScreenSaver(QDBusConnection bus, QStringList& calls);
    bool holdAnswers = false;
    // Inhibit answers with a text instead of its cookie.
    bool answerWrongly = false;
    void Answer();

public slots:
    uint Inhibit(const QString& application, const QString& reason);
    void UnInhibit(uint cookie);

private:
    QDBusConnection bus_;
    QStringList& calls_;
    uint next_ = 1;
    std::vector<QDBusMessage> held_;
};

// logind's Manager.Inhibit: hands out one end of a pipe and keeps the other,
// so a test sees the hold end when the program closes its end.
class TFakeLogin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    TFakeLogin(QDBusConnection bus, QStringList& calls);
    ~TFakeLogin() override;
    QString lastWhat;
    // True once every file handed out is closed by whoever holds it.
    bool AllReleased() const;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

private:
    QStringList& calls_;
    std::vector<int> ours_; // our ends of the pipes
};

// Publishes `object` at `path` under `service` on `bus`; false when it cannot.
bool PublishFake(QDBusConnection bus, const QString& service, const QString& path, QObject* object);
