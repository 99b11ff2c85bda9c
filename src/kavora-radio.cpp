#include "launcher/IgnoredWords.h"
#include "launcher/StartPlayer.h"
#include "desktop/InstanceAddress.h"
#include "features/InstanceBusName.h"
#include "platform/BrokenPipes.h"

// A second start only asks the running player to raise its window, and that
// before the player's libraries (Qt, the web engine, the sound engine) are
// loaded: the loader alone takes most of a second start's time otherwise.
int main(int argc, char** argv)
{
    SurviveBrokenPipes();
    SayWordsAreIgnored(argc);
    const TEarlierAsk asked = AskRunningPlayerToRaise(InstanceBusNameText());
    if (asked.Answered())
        return 0;
    return StartPlayer(argc, argv, asked);
}
