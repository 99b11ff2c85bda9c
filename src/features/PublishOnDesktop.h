#pragma once
#include <memory>

class QDBusConnection;
class TMprisService;
class TRadio;

// The window on the desktop's media controls (MPRIS) over `bus`; none, and
// nothing said, when the bus is not there.
std::unique_ptr<TMprisService> PublishOnDesktop(TRadio& radio, const QDBusConnection& bus);
