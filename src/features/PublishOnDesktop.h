#pragma once
#include <memory>

class QDBusConnection;
class TMprisService;
class TRadio;
class TVolumeControl;

// The window on the desktop's media controls (MPRIS) over `bus`, with the
// listener's `volume`; none, and nothing said, when the bus is not there.
std::unique_ptr<TMprisService> PublishOnDesktop(TRadio& radio, TVolumeControl& volume, const QDBusConnection& bus);
