#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QDBusConnection;
class TRadio;
class TVolumeControl;

// The features around the window that this build includes. Each listens to
// the window and its player and ends with the object returned; the window
// knows none of them: the computer kept awake while a station sounds, and
// the desktop's media controls (MPRIS), left out of a build configured with
// -DKAVORA_MPRIS=OFF; they set the listener's `volume` (TWindowFeatures).
std::unique_ptr<QObject> StartDesktopFeatures(TRadio& radio, TVolumeControl& volume, const QDBusConnection& bus);

// The session bus name a running program holds and a later start looks for:
// the media controls' own name when they are built in.
QString InstanceBusName();
