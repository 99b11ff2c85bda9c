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
#include "platform/SoundServer.h"
#include "platform/TerminationSignals.h"
#include "playback/engine/MpvEngine.h"
#include "playback/StationPlayer.h"
#include "window/StartupSplash.h"
#include "web/TerminalLog.h"
#include "web/WebEnginePane.h"
#include "web/WebEngineSetup.h"

#include <QDBusConnection>

namespace {

// Where the engines' sound goes: the sound server when one runs; the tests'
// hooks send it to a WAV file (KAVORA_MPV_AO_FILE) or nowhere in real time
// (KAVORA_MPV_AO=null).
TMpvOptions EngineOptionsFromEnvironment()
{
    TMpvOptions options;
    options.soundFile = qEnvironmentVariable("KAVORA_MPV_AO_FILE");
    if (!options.soundFile.isEmpty())
        options.output = TSoundOutput::File;
    else if (qEnvironmentVariable("KAVORA_MPV_AO") == QLatin1String("null"))
        options.output = TSoundOutput::Nowhere;
    else if (SoundServerReachable())
        options.output = TSoundOutput::SoundServer;
    return options;
}

} // namespace

TRadioPlatform RealPlatform()
{
    TRadioPlatform p;
    p.MakePlayer = [engines = MpvEngines(EngineOptionsFromEnvironment())](QObject* parent) -> TPlayer* {
        return new TStationPlayer(engines, {}, {}, parent);
    };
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

    PrepareWebEngineSwitches();

    // A logout, `kill` or Ctrl+C closes the window as the listener would;
    // one that comes during the start-up ends the program when it is over.
    TTerminationSignals endRequests;
    bool endRequested = false;
    TRadio* shown = nullptr;
    TTransfer* downloading = nullptr; // the start-up's, while it may wait for the server
    QObject::connect(&endRequests, &TTerminationSignals::Requested, [&] {
        endRequested = true;
        if (shown != nullptr)
            shown->close();
        else if (downloading != nullptr)
            downloading->Abandon(); // as closing the loading window does
    });

    TStartupSplash splash;
    TRadioPlatform platform = RealPlatform();
    downloading = platform.Transfer.get();
    // Closing the loading window abandons the start-up; the copy stays as it was.
    QObject::connect(&splash, &TStartupSplash::Closed, [downloading] { downloading->Abandon(); });
    splash.ShowNow();
    InstallAccessibility(); // before the first window of its kind is made
    platform.MessageBoxes = std::make_unique<TBoxesAfterSplash>(std::move(platform.MessageBoxes), splash);
    TRadio Radio(std::move(platform));
    downloading = nullptr;
    application->SetMessageBoxes(&Radio.MessageBoxes());
    if (Radio.Abandoned())
        return 0;
    if (Radio.Terminated())
        return 1;
    if (endRequested) { // the window was never shown: its shutdown all the same
        Radio.FormClose();
        application->SetMessageBoxes(nullptr);
        return 0;
    }
    // The long-lived objects around the window, side by side; they go before it.
    const auto windowFeatures = StartWindowFeatures(Radio);
    instance->OnRaise = [&Radio] { RaiseWindow(Radio); };
    splash.Finish();
    Radio.show();
    shown = &Radio;
    const auto desktopFeatures = StartDesktopFeatures(Radio, windowFeatures->Volume(), bus);
    const int status = application->exec();
    shown = nullptr;
    instance->OnRaise = nullptr;
    application->SetMessageBoxes(nullptr); // they go with the window
    return status;
}
