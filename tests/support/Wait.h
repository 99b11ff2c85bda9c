#pragma once
#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` passes; true when it
// held. It sleeps between events instead of spinning, so tests that wait
// side by side leave the machine's cores to the engines and servers.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs);
// Runs the event loop for `ms` milliseconds.
void Spin(int ms);
