#include "desktop/SingleInstance.h"
#include "desktop/PrivateBus.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QSemaphore>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using TRole = TSingleInstance::TRole;

const QString kBusName = QStringLiteral("net.kavora.radio.test");

// An environment variable set for the test's length.
class TEnvironment {
public:
    TEnvironment(const char* name, const QString& value) : name_(name), saved_(qgetenv(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~TEnvironment()
    {
        if (saved_.isEmpty())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }

private:
    const char* name_;
    QByteArray saved_;
};

// The user's runtime folder, private to the test; none when `folder` is empty.
struct TRuntimeFolder : TEnvironment {
    explicit TRuntimeFolder(const QString& folder) : TEnvironment("XDG_RUNTIME_DIR", folder) {}
};

QDBusConnection NoBus() { return QDBusConnection(QStringLiteral("kavora-no-bus")); }

std::unique_ptr<QTemporaryDir> PrivateFolder()
{
    auto folder = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// A running player in a thread of its own, as another process would be: it
// answers while the test's thread waits for the answer. `hung` stops its
// thread right after the claim, as SIGSTOP stops a process.
class TRunningPlayer : public QThread {
public:
    TRunningPlayer(std::function<QDBusConnection()> connect, bool hung = false, TLineServer::TLimits limits = {})
        : connect_(std::move(connect)), hung_(hung), limits_(limits)
    {
        start();
        ready_.acquire();
    }
    ~TRunningPlayer() override
    {
        resume_.release();
        quit();
        wait();
    }
    TRole Role() const { return role_; }
    int Raised() const { return raised_; }

protected:
    void run() override
    {
        auto claim = TSingleInstance::Claim(connect_(), kBusName, {{}, limits_});
        claim->OnRaise = [this] { ++raised_; };
        role_ = claim->Role();
        ready_.release();
        if (hung_)
            resume_.acquire();
        else
            exec();
    }

private:
    std::function<QDBusConnection()> connect_;
    const bool hung_;
    const TLineServer::TLimits limits_;
    QSemaphore ready_, resume_;
    std::atomic<TRole> role_{TRole::Alone};
    std::atomic<int> raised_{0};
};

// Connects `fd` to the socket; true when it is connected.
bool ConnectTo(int fd, const QString& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

// A connection to the socket that says nothing; -1 when none could be made.
int SilentPeer(const QString& socketPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!ConnectTo(fd, socketPath)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the other end hung up on `fd` within `timeoutMs`.
bool HungUpOn(int fd, int timeoutMs)
{
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    char byte;
    return recv(fd, &byte, 1, 0) == 0;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key)
        if (key == "VmRSS:" && status >> value)
            return value;
    return -1;
}

} // namespace

// A later start meets what holds the name: a player that answers, one that
// hangs, or something that is not our player at all. The launcher's early
// ask and the claim in the player both read the meeting the same way: only
// an answer ends a start.
TEST(SingleInstance, OnlyAnAnsweredHandOverEndsAStart)
{
    TPrivateBus bus;
    ASSERT_TRUE(bus.Started());
    const auto onBus = [&] { return bus.Connect(QStringLiteral("start")); };
    struct TCase {
        const char* name;
        bool withBus;    // else only the runtime folder's socket
        bool hung;       // the holder is stopped
        bool stranger;   // the bus name is held by something that is not our player
        THandOver asked; // what the launcher's ask finds on the way that holds the name
        TRole role;      // what the later start then is
    };
    const TCase cases[] = {
        {"a player on the bus answers", true, false, false, THandOver::Answered, TRole::HandedOver},
        {"a player on the socket answers", false, false, false, THandOver::Answered, TRole::HandedOver},
        {"a stopped player on the bus", true, true, false, THandOver::NotAnswered, TRole::Alone},
        {"a stopped player on the socket", false, true, false, THandOver::NotAnswered, TRole::Alone},
        {"the bus name held by another program", true, false, true, THandOver::NotAnswered, TRole::Alone},
        {"nobody", true, false, false, THandOver::NobodyThere, TRole::First},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = PrivateFolder();
        // With the bus, no runtime folder: the later start's role says what the bus told it.
        const TRuntimeFolder runtime(c.withBus ? QString() : folder->path());
        const TEnvironment sessionBus("DBUS_SESSION_BUS_ADDRESS",
                                      c.withBus ? bus.Address() : QString::fromLatin1(kNoSessionBusAddress));
        const auto connect = [&] { return c.withBus ? onBus() : NoBus(); };

        std::unique_ptr<TRunningPlayer> player;
        QDBusConnection stranger = onBus();
        if (c.stranger)
            ASSERT_TRUE(stranger.registerService(kBusName));
        else if (c.asked != THandOver::NobodyThere)
            player = std::make_unique<TRunningPlayer>(connect, c.hung);

        const TEarlierAsk asked = AskRunningPlayerToRaise(kBusName.toStdString());
        EXPECT_EQ(c.withBus ? asked.bus : asked.socket, c.asked);
        EXPECT_EQ(asked.Answered(), c.asked == THandOver::Answered);

        // The claim asks again when it finds the name held: the launcher's ask
        // may have come before the holder took it.
        const auto later = TSingleInstance::Claim(connect(), kBusName);
        EXPECT_EQ(later->Role(), c.role);
        if (player && !c.hung) {
            EXPECT_TRUE(SpinUntil([&] { return player->Raised() == 2; }, 5000)) << player->Raised();
        }
        if (c.stranger) { // the name stays where it was; the start runs without it
            EXPECT_EQ(onBus().interface()->serviceOwner(kBusName).value(), stranger.baseService());
        }
        stranger.unregisterService(kBusName);
    }
}

// A holder that did not answer the launcher's ask is not asked again: the
// start goes on at once instead of waiting a second time.
TEST(SingleInstance, AHolderThatDidNotAnswerIsNotAskedAgain)
{
    TPrivateBus bus;
    ASSERT_TRUE(bus.Started());
    const auto folder = PrivateFolder();
    const TRuntimeFolder runtime(folder->path());
    for (const bool onBus : {true, false}) {
        SCOPED_TRACE(onBus ? "session bus" : "local socket");
        const auto connect = [&] { return onBus ? bus.Connect(QStringLiteral("start")) : NoBus(); };
        TRunningPlayer player(connect);
        TEarlierAsk asked;
        (onBus ? asked.bus : asked.socket) = THandOver::NotAnswered;
        const auto later = TSingleInstance::Claim(connect(), kBusName, {asked, {}});
        EXPECT_EQ(later->Role(), onBus ? TRole::First : TRole::Alone); // on the bus: then the free socket
        Spin(100);
        EXPECT_EQ(player.Raised(), 0);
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
        TSingleInstance::Claim(connect(), kBusName).reset();
        EXPECT_EQ(TSingleInstance::Claim(connect(), kBusName)->Role(), TRole::First);
    }
}

// A start that was killed leaves its lock and socket behind.
TEST(SingleInstance, WhatAKilledStartLeftDoesNotStandInTheWay)
{
    const auto folder = PrivateFolder();
    const TRuntimeFolder runtime(folder->path());
    WriteBytes(folder->filePath(QStringLiteral("kavora-radio.lock")),
               "2147483646\nkavora-radio\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    WriteBytes(folder->filePath(QStringLiteral("kavora-radio.socket")), "");
    TRunningPlayer first(NoBus);
    EXPECT_EQ(first.Role(), TRole::First);
    EXPECT_EQ(TSingleInstance::Claim(NoBus(), kBusName)->Role(), TRole::HandedOver);
}

TEST(SingleInstance, WithNeitherBusNorRuntimeFolderEveryStartRunsOnItsOwn)
{
    const TRuntimeFolder runtime{QString()};
    const auto first = TSingleInstance::Claim(NoBus(), kBusName);
    const auto second = TSingleInstance::Claim(NoBus(), kBusName);
    EXPECT_EQ(first->Role(), TRole::Alone);
    EXPECT_EQ(second->Role(), TRole::Alone);
}

// Peers of the socket that do not ask as a start asks cost the running
// player a few descriptors and a little memory for a short while, and never
// its listener: a start that asks afterwards, or meanwhile, is answered.
TEST(SingleInstance, TheSocketSurvivesPeersThatMisbehave)
{
    const auto folder = PrivateFolder();
    const TRuntimeFolder runtime(folder->path());
    const QString socketPath = folder->filePath(QStringLiteral("kavora-radio.socket"));

    {
        SCOPED_TRACE("silent peers are hung up on when their time is up");
        TRunningPlayer player(NoBus, false, {200, 32, 4096});
        std::vector<int> peers;
        for (int i = 0; i < 5; ++i)
            peers.push_back(SilentPeer(socketPath));
        for (int fd : peers) {
            EXPECT_TRUE(HungUpOn(fd, 5000));
            close(fd);
        }
        EXPECT_EQ(TSingleInstance::Claim(NoBus(), kBusName)->Role(), TRole::HandedOver);
    }
    {
        SCOPED_TRACE("a crowd of silent peers pushes out the oldest, not a start that asks");
        TRunningPlayer player(NoBus, false, {60000, 4, 4096});
        std::vector<int> peers;
        for (int i = 0; i < 12; ++i)
            peers.push_back(SilentPeer(socketPath));
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_TRUE(HungUpOn(peers[i], 5000)) << "peer " << i;
        EXPECT_EQ(TSingleInstance::Claim(NoBus(), kBusName)->Role(), TRole::HandedOver);
        EXPECT_TRUE(SpinUntil([&] { return player.Raised() == 1; }, 5000));
        for (int fd : peers)
            close(fd);
    }
    {
        SCOPED_TRACE("a line without end is cut off at a few KiB, and memory stays put");
        TRunningPlayer player(NoBus);
        const int fd = SilentPeer(socketPath);
        ASSERT_GE(fd, 0);
        const long before = ResidentKiB();
        const std::string chunk(64 * 1024, 'x');
        std::size_t sent = 0;
        while (sent < 256u * 1024 * 1024) {
            const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        const int error = errno;
        close(fd);
        EXPECT_LT(sent, 16u * 1024 * 1024) << "the player took it all";
        EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << std::strerror(error);
        EXPECT_LT(ResidentKiB() - before, 4 * 1024);
        EXPECT_EQ(TSingleInstance::Claim(NoBus(), kBusName)->Role(), TRole::HandedOver);
    }
}

// At the descriptor limit the player cannot take a connection: it hangs up on
// it and goes on listening, so starts after that are answered again.
TEST(SingleInstance, RunningOutOfDescriptorsCostsTheConnectionNotTheListener)
{
    const auto folder = PrivateFolder();
    const TRuntimeFolder runtime(folder->path());
    const QString socketPath = folder->filePath(QStringLiteral("kavora-radio.socket"));
    TRunningPlayer player(NoBus);
    // Made while descriptors are still to be had; connecting takes none.
    std::vector<int> peers;
    for (int i = 0; i < 3; ++i)
        peers.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(lowestFree);
    rlimit none = saved;
    none.rlim_cur = rlim_t(lowestFree); // no new descriptor in this process
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    std::vector<bool> hungUp;
    for (int fd : peers)
        hungUp.push_back(ConnectTo(fd, socketPath) && HungUpOn(fd, 5000));
    setrlimit(RLIMIT_NOFILE, &saved);

    for (std::size_t i = 0; i < peers.size(); ++i) {
        EXPECT_TRUE(hungUp[i]) << "peer " << i << " was left waiting";
        close(peers[i]);
    }
    EXPECT_TRUE(QFile::exists(socketPath));
    EXPECT_EQ(TSingleInstance::Claim(NoBus(), kBusName)->Role(), TRole::HandedOver);
}
