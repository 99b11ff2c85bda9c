#pragma once
#include <QObject>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

// A Unix-domain socket in the file system that takes one line from each peer,
// answers it and hangs up. It stands up to peers that misbehave: each has a
// short time to send its line, only a few are held at once (a new one pushes
// out the oldest), a line longer than the cap drops its peer, and running
// out of descriptors costs the connection that could not be taken, never the
// listener. Peers of another user are hung up on.
class TLineServer : public QObject {
    Q_OBJECT
public:
    struct TLimits {
        int peerTimeMs = 2000;      // from connecting to the end of the line
        int maxPeers = 32;          // connections held at once
        std::size_t maxLine = 4096; // bytes of one line, its end included
    };

    // Answers a line (without its end); an empty answer sends nothing.
    using TAnswer = std::function<std::string(std::string_view line)>;

    TLineServer(TLimits limits, TAnswer answer, QObject* parent = nullptr);
    // Closes the listener and removes its socket file.
    ~TLineServer() override;

    // Listens at `path`, which must not exist; false when that fails.
    bool Listen(const std::string& path);

private:
    struct TPeer;
    void AcceptPending();
    void ShedOneConnection();
    void Read(TPeer* peer);
    void Drop(TPeer* peer);

    const TLimits limits_;
    const TAnswer answer_;
    std::string path_;
    int listener_ = -1;
    int reserve_ = -1; // kept free for the moment the descriptors run out
    QSocketNotifier* incoming_ = nullptr;
    std::list<std::unique_ptr<TPeer>> peers_; // oldest first
};
