#include "Program.h"

#include "features/DesktopFeatures.h"
#include "desktop/RaiseWindow.h"
#include "desktop/SingleInstance.h"
#include "directory/DirectoryBaseUrl.h"
#include "directory/EnvironmentDirectory.h"
#include "directory/NetworkTransfer.h"
#include "window/OpenApplication.h"
#include "platform/TerminationSignals.h"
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
    p.MakePlayer = [](QObject* parent) -> TPlayer* { return new TStationPlayer(MpvEngines(), {}, parent); };
    p.MakeWebPane = [](QWidget* parent) -> TWebPane* { return new TWebEnginePane(parent); };
    p.Shell = std::make_unique<TDesktopShell>();
    p.Transfer = std::make_unique<TNetworkTransfer>();
    p.MessageBoxes = std::make_unique<TModalMessageBoxes>();
    p.DirectoryBaseUrl = ::DirectoryBaseUrl();
    p.LocalCopyPath = LocalCopyPath();
    return p;
}

int ProgramEntry(int argc, char** argv, const TEarlierAsk& asked)
{
    QuietTerminal();
    PrepareWebEngine();
    const auto application = OpenApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavora-radio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kavora-radio"));

    // Before the window and its download: a second start only brings the first forward.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const auto instance = TSingleInstance::Claim(bus, InstanceBusName(), {asked, {}});
    if (instance->Role() == TSingleInstance::TRole::HandedOver)
        return 0;

    // A logout, `kill` or Ctrl+C closes the window as the listener would;
    // one that comes during the start-up ends the program when it is over.
    TTerminationSignals endRequests;
    bool endRequested = false;
    TRadio* shown = nullptr;
    QObject::connect(&endRequests, &TTerminationSignals::Requested, [&] {
        endRequested = true;
        if (shown != nullptr)
            shown->close();
    });

    TStartupSplash splash;
    splash.ShowNow();
    TRadio Radio(RealPlatform());
    application->SetMessageBoxes(&Radio.MessageBoxes());
    if (Radio.Terminated())
        return 1;
    if (endRequested) { // the window was never shown: its shutdown all the same
        Radio.FormClose();
        application->SetMessageBoxes(nullptr);
        return 0;
    }
    instance->OnRaise = [&Radio] { RaiseWindow(Radio); };
    Radio.show();
    shown = &Radio;
    const auto features = StartDesktopFeatures(Radio, bus);
    const int status = application->exec();
    shown = nullptr;
    instance->OnRaise = nullptr;
    application->SetMessageBoxes(nullptr); // they go with the window
    return status;
}
