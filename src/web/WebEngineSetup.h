#pragma once
#include <QByteArray>

// Settings the web engine needs before the application object exists.
void PrepareWebEngine();

// The engine's own switches, set once the application object exists and
// before the first page starts the engine: it reads them only then.
void PrepareWebEngineSwitches();

// The engine's switches: `given` (QTWEBENGINE_CHROMIUM_FLAGS as the
// environment has it, which wins) and ours:
// - no helper process kept for tools without a sandbox, which the pane never
//   starts (one process and 8 MiB less, the page's sandbox as it was);
// - the page's accessibility tree, built only for a session with an
//   assistive technology (without it a screen reader finds an empty
//   document; with it every change of the page costs the engine work).
QByteArray WebEngineSwitches(const QByteArray& given, bool assistiveTechnologyActive);
