#pragma once
#include <unistd.h>
#include <utility>

// An open file descriptor, closed when it goes out of scope.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return fd_; }
    // Hands the descriptor on; it is no longer closed here.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};
