/*
 * Gathers the optional features under one plain QObject, whose destruction ends them, and gives
 * the instance's bus name as a QString.
 */
#include "features/DesktopFeatures.h"
#include "features/InstanceBusName.h"

#include "Main.h"
#include "desktop/SleepInhibitor.h"

#include <QDBusConnection>

// The one place that knows which optional features are built in.
#ifdef KAVORA_MPRIS
#include "features/PublishOnDesktop.h"
#include "desktop/MprisService.h"
#endif

std::unique_ptr<QObject> StartDesktopFeatures(TRadio& radio, [[maybe_unused]] TVolumeControl& volume,
                                              const QDBusConnection& bus)
{
    auto features = std::make_unique<QObject>();
    new TSleepInhibitor(radio.Player(), bus, &QDBusConnection::systemBus, features.get());
#ifdef KAVORA_MPRIS
    // The service may be null. Without release() the unique_ptr would delete it at the end of this
    // if; the parent owns it from here.
    if (auto mpris = PublishOnDesktop(radio, volume, bus))
        mpris.release()->setParent(features.get());
#endif
    return features;
}

QString InstanceBusName() { return QString::fromLatin1(InstanceBusNameText()); }
