#pragma once
#include "platform/HandOver.h"

#include <string>

// Where a running player is found by a later start, and what they say: one
// place for the claim in the player and for the launcher's early question.
namespace instance {

inline constexpr char kObjectPath[] = "/net/kavora/radio";
inline constexpr char kInterface[] = "net.kavora.radio.Instance";
inline constexpr char kMethod[] = "Raise";
inline constexpr char kSocketName[] = "kavora-radio.socket";
inline constexpr char kLockName[] = "kavora-radio.lock";
inline constexpr char kRequest[] = "raise\n";
inline constexpr char kAnswer[] = "raised\n";
// How long a start waits for the running player to answer.
inline constexpr int kHandOverMs = 500;

} // namespace instance

// What a start learnt when it asked a running player to raise its window,
// on each of the two ways.
struct TEarlierAsk {
    THandOver bus = THandOver::NobodyThere;
    THandOver socket = THandOver::NobodyThere;

    bool Answered() const { return bus == THandOver::Answered || socket == THandOver::Answered; }
};

// Asks over the session bus (the player holding `busName`), then over the
// socket in the user's runtime folder; stops at the first answer. Blocks for
// at most about a second, when a holder does not answer.
TEarlierAsk AskRunningPlayerToRaise(const std::string& busName);
