#include "features/DesktopFeatures.h"
#include "features/InstanceBusName.h"

// The one place that knows which optional features are built in.
#ifdef KAVORA_MPRIS
#include "features/PublishOnDesktop.h"
#include "desktop/MprisService.h"
#endif

std::unique_ptr<QObject> StartDesktopFeatures([[maybe_unused]] TRadio& radio,
                                              [[maybe_unused]] const QDBusConnection& bus)
{
#ifdef KAVORA_MPRIS
    return PublishOnDesktop(radio, bus);
#else
    return nullptr;
#endif
}

QString InstanceBusName() { return QString::fromLatin1(InstanceBusNameText()); }
