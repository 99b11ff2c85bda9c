#pragma once
#include "Main.h"

// The platform layers the program really runs on; tests put fakes in their place.
TRadioPlatform RealPlatform();

// The program: application object, main window, message loop.
int ProgramEntry(int argc, char** argv);
