/*
 * Tries the bus and then the socket, each given kHandOverMs to answer; a route whose bus name or
 * folder is empty is skipped and its result stays NobodyThere.
 */
#include "desktop/InstanceAddress.h"

TEarlierAsk AskRunningPlayerToRaise(const std::string& busName)
{
    TEarlierAsk asked;
    if (!busName.empty())
        asked.bus = AskOverSessionBus(busName, instance::kObjectPath, instance::kInterface, instance::kMethod,
                                      instance::kHandOverMs);
    if (asked.bus == THandOver::Answered)
        return asked;
    const std::string folder = PrivateRuntimeFolder();
    if (!folder.empty())
        asked.socket = AskOverSocket(folder + "/" + instance::kSocketName, instance::kRequest, instance::kAnswer,
                                     instance::kHandOverMs);
    return asked;
}
