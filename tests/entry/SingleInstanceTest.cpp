/*
 * Checks which of several starts becomes the running program and how a later one reaches it. Each
 * test calls TSingleInstance::Claim() two times or more and reads the role it gives: First,
 * HandedOver or Alone. The starts meet over a private D-Bus or, without one, over a socket in the
 * runtime folder, which the tests replace through XDG_RUNTIME_DIR. An instance holds its place
 * only while its object lives, so how long each result is kept is part of each test.
 */
#include "desktop/SingleInstance.h"
#include "mpris/PrivateBus.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TRole = TSingleInstance::TRole;

const QString kBusName = QStringLiteral("net.kavora.radio.test");

// The user's runtime folder, private to the test; none when `folder` is empty.
class TRuntimeFolder {
public:
    // The old value is read in the initialiser, before the body changes the environment.
    explicit TRuntimeFolder(const QString& folder) : saved_(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (folder.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    ~TRuntimeFolder()
    {
        // qgetenv() returns an empty array for a variable that is not set, so an empty value is
        // put back by unsetting it.
        if (saved_.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved_);
    }

private:
    QByteArray saved_;
};

// No connection was ever opened under this name, so the object is a disconnected one, and Claim()
// has to do without a bus.
QDBusConnection NoBus() { return QDBusConnection(QStringLiteral("kavora-no-bus")); }

std::unique_ptr<QTemporaryDir> PrivateFolder()
{
    auto folder = std::make_unique<QTemporaryDir>();
    // Only the owner may use the folder, as is required of an XDG runtime folder.
    QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace

// Two starts in one session: the second asks the first to raise its window.
TEST(SingleInstance, ASecondStartHandsOverToTheFirst)
{
    TPrivateBus bus;
    ASSERT_TRUE(bus.Started());
    const auto folder = PrivateFolder();
    // Declared after the folder, so the environment is put back before the folder is deleted.
    const TRuntimeFolder runtime(folder->path());
    struct TCase {
        const char* name;
        // A function and not a connection, because both starts need one of their own.
        std::function<QDBusConnection()> connect;
    };
    const TCase cases[] = {
        {"over the session bus", [&] { return bus.Connect(QStringLiteral("start")); }},
        {"over the local socket, with no bus", [] { return NoBus(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = TSingleInstance::Claim(c.connect(), kBusName);
        ASSERT_EQ(first->Role(), TRole::First);
        int raised = 0;
        // The handler is set before the second start, whose request would otherwise find nothing
        // to call.
        first->OnRaise = [&] { ++raised; };

        const auto second = TSingleInstance::Claim(c.connect(), kBusName);
        EXPECT_EQ(second->Role(), TRole::HandedOver);
        // The request reaches the first start through its event loop, so the test runs the loop
        // until it arrives or five seconds pass.
        EXPECT_TRUE(SpinUntil([&] { return raised == 1; }, 5000));
    }
}

TEST(SingleInstance, AStartAfterTheFirstEndedIsTheFirstAgain)
{
    TPrivateBus bus;
    ASSERT_TRUE(bus.Started());
    const auto folder = PrivateFolder();
    const TRuntimeFolder runtime(folder->path());
    for (const bool onBus : {true, false}) {
        SCOPED_TRACE(onBus ? "session bus" : "local socket");
        const auto connect = [&] { return onBus ? bus.Connect(QStringLiteral("start")) : NoBus(); };
        // The first start ends here at once, and its name or lock has to be free again when the
        // next line claims it.
        TSingleInstance::Claim(connect(), kBusName).reset();
        EXPECT_EQ(TSingleInstance::Claim(connect(), kBusName)->Role(), TRole::First);
    }
}

// A start that was killed leaves its lock and socket behind.
TEST(SingleInstance, WhatAKilledStartLeftDoesNotStandInTheWay)
{
    const auto folder = PrivateFolder();
    const TRuntimeFolder runtime(folder->path());
    // The number is far above any process number Linux gives out, so no running process can hold
    // this lock. The host is this machine's own, which makes the number one that can be checked
    // here.
    WriteBytes(folder->filePath(QStringLiteral("kavora-radio.lock")),
               "2147483646\nkavora-radio\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    WriteBytes(folder->filePath(QStringLiteral("kavora-radio.socket")), "");
    const auto start = TSingleInstance::Claim(NoBus(), kBusName);
    EXPECT_EQ(start->Role(), TRole::First);
    // A second start must be able to reach the first, which shows that the socket left behind was
    // replaced by one that listens.
    const auto second = TSingleInstance::Claim(NoBus(), kBusName);
    EXPECT_EQ(second->Role(), TRole::HandedOver);
}

TEST(SingleInstance, WithNeitherBusNorRuntimeFolderEveryStartRunsOnItsOwn)
{
    const TRuntimeFolder runtime{QString()};
    // The first start is still alive while the second claims, so the second runs alone because it
    // cannot find the first, not because the first has ended.
    const auto first = TSingleInstance::Claim(NoBus(), kBusName);
    const auto second = TSingleInstance::Claim(NoBus(), kBusName);
    EXPECT_EQ(first->Role(), TRole::Alone);
    EXPECT_EQ(second->Role(), TRole::Alone);
}
