#include "platform/LineServer.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kAcceptsPerWake = 64; // then the window gets its turn again

int OpenReserve() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

bool SameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == geteuid();
}

} // namespace

// The notifier and the timer are children of the server, let go with
// deleteLater: a peer is often dropped from inside their own signals.
struct TLineServer::TPeer {
    int fd = -1;
    std::string line;
    QSocketNotifier* readable = nullptr;
    QTimer* expiry = nullptr;
    ~TPeer()
    {
        readable->setEnabled(false);
        readable->deleteLater();
        expiry->stop();
        expiry->deleteLater();
        close(fd);
    }
};

TLineServer::TLineServer(TLimits limits, TAnswer answer, QObject* parent)
    : QObject(parent), limits_(limits), answer_(std::move(answer))
{}

TLineServer::~TLineServer()
{
    peers_.clear();
    delete incoming_;
    if (listener_ >= 0) {
        close(listener_);
        unlink(path_.c_str());
    }
    if (reserve_ >= 0)
        close(reserve_);
}

bool TLineServer::Listen(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (listener_ >= 0 || path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return false;
    }
    if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(fd, SOMAXCONN) != 0) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    listener_ = fd;
    path_ = path;
    reserve_ = OpenReserve();
    incoming_ = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(incoming_, &QSocketNotifier::activated, this, &TLineServer::AcceptPending);
    return true;
}

void TLineServer::AcceptPending()
{
    for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE)
                ShedOneConnection();
            else if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: nobody else waits
        }
        if (!SameUser(fd)) {
            close(fd);
            continue;
        }
        if (int(peers_.size()) >= limits_.maxPeers)
            peers_.pop_front(); // the oldest has had the longest to speak

        auto peer = std::make_unique<TPeer>();
        TPeer* raw = peer.get();
        raw->fd = fd;
        raw->readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(raw->readable, &QSocketNotifier::activated, this, [this, raw] { Read(raw); });
        raw->expiry = new QTimer(this);
        raw->expiry->setSingleShot(true);
        connect(raw->expiry, &QTimer::timeout, this, [this, raw] { Drop(raw); });
        raw->expiry->start(limits_.peerTimeMs);
        peers_.push_back(std::move(peer));
        // A start that asks has sent its line with its connection: read it
        // now, before a crowd of silent peers could push it out.
        Read(raw);
    }
}

// Out of descriptors: the pending connection is taken with the reserve and
// hung up on, so that the listener does not stay ready with a queue that
// never moves. Without a reserve the listener pauses for a moment.
void TLineServer::ShedOneConnection()
{
    if (reserve_ >= 0) {
        close(reserve_);
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            close(fd);
        reserve_ = OpenReserve();
        return;
    }
    incoming_->setEnabled(false);
    QTimer::singleShot(100, this, [this] {
        if (reserve_ < 0)
            reserve_ = OpenReserve();
        incoming_->setEnabled(true);
    });
}

void TLineServer::Read(TPeer* peer)
{
    for (;;) {
        char chunk[512];
        const ssize_t got = read(peer->fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return; // the rest is on its way
        if (got <= 0) {
            Drop(peer); // hung up, or failed
            return;
        }
        const std::string_view part(chunk, std::size_t(got));
        const std::size_t end = part.find('\n');
        if (peer->line.size() + (end == std::string_view::npos ? part.size() : end + 1) > limits_.maxLine) {
            Drop(peer); // longer than any request
            return;
        }
        if (end == std::string_view::npos) {
            peer->line.append(part);
            continue;
        }
        peer->line.append(part.substr(0, end));
        const std::string answer = answer_ ? answer_(peer->line) : std::string();
        if (!answer.empty())
            (void)send(peer->fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        Drop(peer);
        return;
    }
}

void TLineServer::Drop(TPeer* peer)
{
    peers_.remove_if([peer](const std::unique_ptr<TPeer>& held) { return held.get() == peer; });
}
