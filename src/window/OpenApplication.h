#pragma once
#include "window/ErrorHandler.h"

#include <memory>

// The application object on the desktop's display. Where there is no display
// to open (none set, or none answering), the program ends here with one line
// on standard error and status 1, where Qt alone would abort and leave a core
// file. What Qt says while it looks for the display is held back and passed
// on once it has found one. The command line's words go nowhere: the
// application sees only the program's name (the launcher has said that they
// were ignored).
std::unique_ptr<TApplication> OpenApplication(int argc, char** argv);
