#pragma once
#include <string>
#include <string_view>

// The asking side of the hand-over between starts of the player, in plain
// C++ with nothing heavy behind it, so that a second start can ask before it
// loads the window's libraries. Each call blocks for at most `timeoutMs`.

// What came of asking a running player.
enum class THandOver {
    Answered,    // it took the request and said so
    NobodyThere, // no holder of the name, no socket, nothing listening
    NotAnswered, // something holds the name or the socket but did not answer in time
};

// Calls `method` (no arguments) of `interface` on object `path` of the owner
// of `name` on the session bus, without starting a service for the name.
THandOver AskOverSessionBus(const std::string& name, const std::string& path, const std::string& interface,
                            const std::string& method, int timeoutMs);

// What a method call's outcome means: a reply is an answer; a name without
// owner means nobody is there; any other error (no such object, no reply in
// time) means the holder is not one that answers.
THandOver BusOutcome(bool replied, std::string_view errorName);

// Connects to the Unix-domain socket at `socketPath`, sends `request` and
// waits for a line equal to `answer`.
THandOver AskOverSocket(const std::string& socketPath, std::string_view request, std::string_view answer,
                        int timeoutMs);

// The user's runtime folder (XDG_RUNTIME_DIR) when it is a folder of this
// user that nobody else may write to; empty otherwise: a socket or lock in a
// folder that others can write to could be answered or taken by someone else.
std::string PrivateRuntimeFolder();
