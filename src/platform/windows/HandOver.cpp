#include "platform/HandOver.h"

// No session bus and no Unix-domain sockets here: every start runs as the first.

THandOver AskOverSessionBus(const std::string&, const std::string&, const std::string&, const std::string&, int)
{
    return THandOver::NobodyThere;
}

THandOver BusOutcome(bool replied, std::string_view) { return replied ? THandOver::Answered : THandOver::NotAnswered; }

THandOver AskOverSocket(const std::string&, std::string_view, std::string_view, int) { return THandOver::NobodyThere; }

std::string PrivateRuntimeFolder() { return {}; }
