#include "Program.h"

#include "Startup.h"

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
#include <QGuiApplication>
#include <QTimer>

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

    // From here on a logout, `kill` or Ctrl+C is a request handled on the
    // event loop (below), never the default end without the shutdown.
    TTerminationSignals endRequests;
    TStartupSplash splash;
    TRadioPlatform platform = RealPlatform();
    splash.ShowNow();
    InstallAccessibility(); // before the first window of its kind is made
    platform.MessageBoxes = std::make_unique<TBoxesAfterSplash>(std::move(platform.MessageBoxes), splash);
    TRadio Radio(std::move(platform));
    application->SetMessageBoxes(&Radio.MessageBoxes());
    TStartup startup(Radio, Radio.Transfer(), Radio.MessageBoxes(), Radio.DirectoryBaseUrl, Radio.LocalCopyPath());

    // Closing the loading window, a logout, `kill` or Ctrl+C during the
    // start-up ends it where it stands (the copy as it was); later, such a
    // request closes the window as the listener would, and an error box
    // still up with it (the last window closed is what ends the program).
    QObject::connect(&splash, &TStartupSplash::Closed, &startup, &TStartup::Abandon);
    QObject::connect(&endRequests, &TTerminationSignals::Requested, &Radio, [&startup, &Radio] {
        if (!startup.Ended()) {
            startup.Abandon();
            return;
        }
        Radio.MessageBoxes().CloseAll();
        Radio.close();
    });

    // The long-lived objects around the window, side by side; they go before it.
    std::unique_ptr<TWindowFeatures> windowFeatures;
    std::unique_ptr<QObject> desktopFeatures;
    // The boxes before the window close one by one: none of them ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&startup, &TStartup::Finished, &Radio, [&](TStartup::TOutcome outcome) {
        if (outcome != TStartup::TOutcome::Done) {
            QCoreApplication::exit(outcome == TStartup::TOutcome::CopyNotWritten ? 1 : 0);
            return;
        }
        windowFeatures = StartWindowFeatures(Radio);
        instance->OnRaise = [&Radio] { RaiseWindow(Radio); };
        splash.Finish();
        QGuiApplication::setQuitOnLastWindowClosed(true);
        Radio.show();
        desktopFeatures = StartDesktopFeatures(Radio, windowFeatures->Volume(), bus);
    });
    // On the event loop, which the start-up's waits run on.
    QTimer::singleShot(0, &Radio, [&] { Radio.FormCreate(startup); });
    const int status = application->exec();
    desktopFeatures.reset();
    windowFeatures.reset();
    instance->OnRaise = nullptr;
    application->SetMessageBoxes(nullptr); // they go with the window
    return status;
}
