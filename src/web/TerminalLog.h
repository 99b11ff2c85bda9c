#pragma once
#include <QString>
#include <QtGlobal>

// What the program prints on its terminal. The web engine is talkative: a
// dump of its graphics set-up at every start, its console messages of the
// pages it shows, Chromium's own log lines; and the sound server's client
// library at every start of playback. A listener who starts the player
// from a terminal sees none of that; our own warnings and errors still get
// through. KAVORA_DEBUG=1 in the environment lets everything through.

// Whether a message is the engine's talk rather than the program's.
bool IsEngineChatter(QtMsgType type, const char* category, const QString& message);

// Whether KAVORA_DEBUG asks for everything.
bool TerminalDebugRequested();

// Installs the filter and lowers the log levels of Chromium and of the sound
// server's client library, unless debugging was asked for. Call before the
// application object exists.
void QuietTerminal();
