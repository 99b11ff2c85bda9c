/*
 * Wraps the window in callbacks for the media controls' service and forwards the window's
 * play-choice signal to it.
 */
#include "features/PublishOnDesktop.h"

#include "Main.h"
#include "desktop/MprisService.h"
#include "desktop/RaiseWindow.h"

std::unique_ptr<TMprisService> PublishOnDesktop(TRadio& radio, TVolumeControl& volume, const QDBusConnection& bus)
{
    TMprisWindow window;
    // Each callback holds the window by reference, so the window must outlive the service.
    window.StationName = [&radio] { return radio.StationName(); };
    window.Play = [&radio] { radio.PlayFromDesktop(); };
    window.CanPlay = [&radio] { return radio.DesktopPlayChoice().has_value(); };
    window.Raise = [&radio] { RaiseWindow(radio); };
    window.Quit = [&radio] { radio.close(); };
    auto service = TMprisService::Start(bus, radio.Player(), volume, std::move(window));
    // Qt drops this connection when either object goes.
    if (service)
        QObject::connect(&radio, &TRadio::DesktopPlayChoiceChange, service.get(),
                         &TMprisService::PlayChoiceChanged);
    return service;
}
