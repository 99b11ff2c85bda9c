#include "Program.h"
#include "launcher/StartPlayer.h"

// What the launcher calls once it has loaded this module.
extern "C" __attribute__((visibility("default"))) int KavoraRadioPlayerEntry(int argc, char** argv,
                                                                             const TEarlierAsk* asked)
{
    return ProgramEntry(argc, argv, *asked);
}
