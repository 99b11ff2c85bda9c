#pragma once
#include <QObject>
#include <memory>

class QDBusConnection;
class TRadio;

// The features around the window that this build includes. Each listens to
// the window and its player and ends with the object returned; the window
// knows none of them. Today that is the desktop's media controls (MPRIS),
// left out of a build configured with -DKAVORA_MPRIS=OFF.
std::unique_ptr<QObject> StartDesktopFeatures(TRadio& radio, const QDBusConnection& bus);
