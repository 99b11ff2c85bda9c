#include "features/PublishOnDesktop.h"

#include "Main.h"
#include "desktop/MprisService.h"
#include "desktop/RaiseWindow.h"

std::unique_ptr<TMprisService> PublishOnDesktop(TRadio& radio, TVolumeControl& volume, const QDBusConnection& bus)
{
    TMprisWindow window;
    window.StationName = [&radio] { return radio.StationName(); };
    window.Play = [&radio] { radio.PlayFromDesktop(); };
    window.Raise = [&radio] { RaiseWindow(radio); };
    window.Quit = [&radio] { radio.close(); };
    return TMprisService::Start(bus, radio.Player(), volume, std::move(window));
}
