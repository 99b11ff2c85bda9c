#include "features/DesktopFeatures.h"

// The one place that knows which optional features are built in.
#ifdef KAVORA_MPRIS
#include "features/PublishOnDesktop.h"
#include "desktop/MprisService.h"
#endif

std::unique_ptr<QObject> StartDesktopFeatures([[maybe_unused]] TRadio& radio,
                                              [[maybe_unused]] TVolumeControl& volume,
                                              [[maybe_unused]] const QDBusConnection& bus)
{
#ifdef KAVORA_MPRIS
    return PublishOnDesktop(radio, volume, bus);
#else
    return nullptr;
#endif
}

QString InstanceBusName()
{
#ifdef KAVORA_MPRIS
    return TMprisService::BusName();
#else
    return QStringLiteral("net.kavora.radio");
#endif
}
