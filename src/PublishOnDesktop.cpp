/*
 * Ties the window to the desktop's media controls through callbacks that hold the window by
 * reference, so the window must outlive the returned service.
 */
#include "PublishOnDesktop.h"

#include "Main.h"
#include "desktop/MprisService.h"

std::unique_ptr<TMprisService> PublishOnDesktop(TRadio& radio, const QDBusConnection& bus)
{
    TMprisWindow window;
    window.StationName = [&radio] { return radio.CurrentStationName; };
    window.Play = [&radio] { radio.PlayFromDesktop(); };
    window.Raise = [&radio] {
        radio.showNormal();
        radio.raise();
        radio.activateWindow();
    };
    window.Quit = [&radio] { radio.close(); };
    return TMprisService::Start(bus, *radio.FRadio, std::move(window));
}
