#include "Program.h"
#include "launcher/StartPlayer.h"

// Where the player is linked into the executable itself.
int StartPlayer(int argc, char** argv, const TEarlierAsk& asked) { return ProgramEntry(argc, argv, asked); }
