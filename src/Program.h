#pragma once
#include "Main.h"
#include "desktop/InstanceAddress.h"

// The platform layers the program really runs on; tests put fakes in their place.
TRadioPlatform RealPlatform();

// The program: application object, main window, message loop. `asked` is
// what the launcher learnt from a running player before it loaded the program.
int ProgramEntry(int argc, char** argv, const TEarlierAsk& asked);
