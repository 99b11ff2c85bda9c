/*
 * Starts the media-control service with callbacks that forward its requests to the window. They
 * hold the window by reference, so the service must not be used after the window is gone.
 */
#include "features/PublishOnDesktop.h"

#include "Main.h"
#include "desktop/MprisService.h"
#include "desktop/RaiseWindow.h"

std::unique_ptr<TMprisService> PublishOnDesktop(TRadio& radio, TVolumeControl& volume, const QDBusConnection& bus)
{
    TMprisWindow window;
    window.Play = [&radio] { radio.PlayFromDesktop(); };
    window.CanPlay = [&radio] { return radio.DesktopPlayChoice().has_value(); };
    window.Stations.Count = [&radio] { return radio.ListRowCount(); };
    window.Stations.StationAt = [&radio](int row) { return radio.ListStationAt(row); };
    window.Stations.Current = [&radio] { return radio.ListCurrentRow(); };
    window.PlayRow = [&radio](int row) { radio.PlayListRow(row); };
    window.Raise = [&radio] { RaiseWindow(radio); };
    window.Quit = [&radio] { radio.close(); };
    auto service = TMprisService::Start(bus, radio.Player(), volume, std::move(window));
    // Without a service there is nothing to connect; otherwise Qt drops the connection when either
    // object is destroyed.
    if (service)
        QObject::connect(&radio, &TRadio::DesktopPlayChoiceChange, service.get(), &TMprisService::PlayChoiceChanged);
    return service;
}
