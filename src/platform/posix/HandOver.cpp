/*
 * Asks a running player to take over, either by a D-Bus method call or by a line over a
 * Unix-domain socket, and sorts every result into the three outcomes. The socket side computes one
 * deadline at the start and spends it across connecting, sending and receiving, so slow steps do
 * not add up beyond the timeout. The bus side leaves the waiting to libdbus and the verdict to
 * BusOutcome.
 */
#include "platform/HandOver.h"
#include "platform/posix/Descriptor.h"

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

int MillisecondsLeft(TClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    // Never negative, because poll() takes a negative timeout as "wait for ever". Part of a
    // millisecond rounds down: 0.9 ms left gives 0.
    return left > 0 ? int(left) : 0;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, TClock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, MillisecondsLeft(deadline));
        // Also true on a hang-up or socket error, which poll() reports unasked; the caller's send
        // or recv then finds out which.
        if (ready > 0)
            return true;
        // A signal only interrupts the wait: the next round polls for the time that remains.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

THandOver BusOutcome(bool replied, std::string_view errorName)
{
    if (replied)
        return THandOver::Answered;
    if (errorName == DBUS_ERROR_SERVICE_UNKNOWN || errorName == DBUS_ERROR_NAME_HAS_NO_OWNER)
        return THandOver::NobodyThere;
    return THandOver::NotAnswered;
}

THandOver AskOverSessionBus(const std::string& name, const std::string& path, const std::string& interface,
                            const std::string& method, int timeoutMs)
{
    DBusError error;
    dbus_error_init(&error);
    // A private connection: nothing else in the process shares it, and closing it here is allowed.
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (connection == nullptr) {
        dbus_error_free(&error);
        return THandOver::NobodyThere; // no session bus
    }
    // libdbus would otherwise end the whole process when a bus connection obtained this way is
    // lost.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    THandOver outcome = THandOver::NotAnswered;
    if (DBusMessage* call =
            dbus_message_new_method_call(name.c_str(), path.c_str(), interface.c_str(), method.c_str())) {
        // With this off, a name without owner comes back as an error, which BusOutcome reads as
        // NobodyThere, instead of launching a player.
        dbus_message_set_auto_start(call, FALSE);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, timeoutMs, &error);
        outcome = BusOutcome(reply != nullptr, dbus_error_is_set(&error) ? error.name : "");
        if (reply != nullptr)
            dbus_message_unref(reply);
        dbus_message_unref(call);
    }
    // Only now, since BusOutcome read the error's name out of it.
    dbus_error_free(&error);
    // A private connection must be closed before its last reference is dropped.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return outcome;
}

THandOver AskOverSocket(const std::string& socketPath, std::string_view request, std::string_view answer, int timeoutMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal size is refused too, to keep room for the closing zero byte: a 108-byte sun_path takes
    // at most 107 characters.
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path))
        return THandOver::NobodyThere;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);

    TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0)
        return THandOver::NobodyThere;
    // A listener whose queue is full (EAGAIN) is there but busy: try again until the deadline.
    for (;;) {
        if (connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return THandOver::NobodyThere; // no such file, or nothing listens on it
        if (MillisecondsLeft(deadline) == 0)
            return THandOver::NotAnswered;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::string_view unsent = request;
    while (!unsent.empty()) {
        if (!WaitFor(socket.Get(), POLLOUT, deadline))
            return THandOver::NotAnswered;
        const ssize_t sent = send(socket.Get(), unsent.data(), unsent.size(), MSG_NOSIGNAL);
        // EAGAIN and EINTR fall through to another wait; a partial send drops only the bytes that
        // went out.
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return THandOver::NotAnswered;
        if (sent > 0)
            unsent.remove_prefix(std::size_t(sent));
    }

    std::string received;
    while (received.size() < answer.size()) {
        if (!WaitFor(socket.Get(), POLLIN, deadline))
            return THandOver::NotAnswered;
        char chunk[64];
        // Asks for no more than is missing: with 2 of 3 bytes received, it reads 1. Anything the
        // peer sends after the answer is left unread.
        const ssize_t got = recv(socket.Get(), chunk, std::min(sizeof(chunk), answer.size() - received.size()), 0);
        if (got == 0)
            return THandOver::NotAnswered; // hung up without answering
        if (got < 0 && errno != EAGAIN && errno != EINTR)
            return THandOver::NotAnswered;
        if (got > 0)
            received.append(chunk, std::size_t(got));
    }
    return received == answer ? THandOver::Answered : THandOver::NotAnswered;
}

std::string PrivateRuntimeFolder()
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || *folder == '\0')
        return {};
    struct stat info {};
    // Mode 0755 passes, 0770 does not: only writing by others matters here.
    if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return folder;
}
