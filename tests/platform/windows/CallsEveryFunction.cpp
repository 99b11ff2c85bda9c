// Linked for Windows with mingw-w64 by tests/platform/windows/compile.cmake
// and never run: a link that succeeds means every call platform/ declares
// has a Windows definition of the same signature (a definition that drifted
// from its header compiles on its own, as an overload nobody calls).
#include "platform/AssistiveTechnology.h"
#include "platform/BrokenPipes.h"
#include "platform/Files.h"
#include "platform/HandOver.h"
#include "platform/ProcessRights.h"
#include "platform/ScratchFolder.h"

int main()
{
    SurviveBrokenPipes();
    TScratchFolder folder("C:/Temp", "kavora-");
    const bool answered = AskOverSessionBus("a", "/", "b", "c", 1) == THandOver::Answered
        || BusOutcome(true, "") == THandOver::Answered || AskOverSocket("s", "r", "a", 1) == THandOver::Answered;
    return AssistiveTechnologyActive() + PathSeparator() + SyncToDisk(0) + OwnedByThisUser(0)
        + int(HeldFolderPath("x").size()) + answered + int(PrivateRuntimeFolder().size()) + RunsAsSuperuser()
        + folder.IsValid() + int(folder.Path().size()) + RemoveStaleScratchFolders("C:/Temp", "kavora-");
}
