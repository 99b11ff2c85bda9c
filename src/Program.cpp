#include "Program.h"

#include "features/DesktopFeatures.h"
#include "features/WindowFeatures.h"
#include "desktop/RaiseWindow.h"
#include "desktop/SingleInstance.h"
#include "directory/DirectoryBaseUrl.h"
#include "directory/EnvironmentDirectory.h"
#include "directory/NetworkTransfer.h"
#include "window/Accessibility.h"
#include "window/OpenApplication.h"
#include "playback/engine/MpvEngine.h"
#include "playback/StationPlayer.h"
#include "window/StartupSplash.h"
#include "web/TerminalLog.h"
#include "web/WebEnginePane.h"
#include "web/WebEngineSetup.h"

#include <QDBusConnection>

TRadioPlatform RealPlatform()
{
    TRadioPlatform p;
    p.MakePlayer = [](QObject* parent) -> TPlayer* { return new TStationPlayer(MpvEngines(), {}, {}, parent); };
    p.MakeWebPane = [](QWidget* parent) -> TWebPane* { return new TWebEnginePane(parent); };
    p.Shell = std::make_unique<TDesktopShell>();
    p.Transfer = std::make_unique<TNetworkTransfer>();
    p.MessageBoxes = std::make_unique<TModalMessageBoxes>();
    p.DirectoryBaseUrl = ::DirectoryBaseUrl();
    p.LocalCopyPath = LocalCopyPath();
    return p;
}

int ProgramEntry(int argc, char** argv)
{
    QuietTerminal();
    PrepareWebEngine();
    const auto application = OpenApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavora-radio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kavora-radio"));

    // Before the window and its download: a second start only brings the first forward.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const auto instance = TSingleInstance::Claim(bus, InstanceBusName());
    if (instance->Role() == TSingleInstance::TRole::HandedOver)
        return 0;

    PrepareWebEngineSwitches();
    TStartupSplash splash;
    TRadioPlatform platform = RealPlatform();
    // Closing the loading window abandons the start-up; the copy stays as it was.
    QObject::connect(&splash, &TStartupSplash::Closed, [transfer = platform.Transfer.get()] { transfer->Abandon(); });
    splash.ShowNow();
    InstallAccessibility(); // before the first window of its kind is made
    platform.MessageBoxes = std::make_unique<TBoxesAfterSplash>(std::move(platform.MessageBoxes), splash);
    TRadio Radio(std::move(platform));
    application->SetMessageBoxes(&Radio.MessageBoxes());
    if (Radio.Abandoned())
        return 0;
    if (Radio.Terminated())
        return 1;
    // The long-lived objects around the window, side by side; they go before it.
    const auto windowFeatures = StartWindowFeatures(Radio);
    instance->OnRaise = [&Radio] { RaiseWindow(Radio); };
    splash.Finish();
    Radio.show();
    const auto desktopFeatures = StartDesktopFeatures(Radio, windowFeatures->Volume(), bus);
    const int status = application->exec();
    instance->OnRaise = nullptr;
    application->SetMessageBoxes(nullptr); // they go with the window
    return status;
}
