#pragma once

// The session bus name a running program holds and a later start looks for:
// the media controls' own name when they are built in. Plain C++: the
// launcher asks for it before anything heavy is loaded.
const char* InstanceBusNameText();
