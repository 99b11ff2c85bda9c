#include "Program.h"

#include "DesktopFeatures.h"
#include "directory/DirectoryBaseUrl.h"
#include "directory/EnvironmentDirectory.h"
#include "directory/NetworkTransfer.h"
#include "ErrorHandler.h"
#include "playback/MpvPlayer.h"
#include "playback/StationPlayer.h"
#include "shell/TerminalLog.h"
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

int ProgramEntry(int argc, char** argv)
{
    QuietTerminal();
    PrepareWebEngine();
    TApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavora-radio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kavora-radio"));

    TRadio Radio(RealPlatform());
    application.SetMessageBoxes(&Radio.MessageBoxes());
    if (Radio.Terminated())
        return 1;
    Radio.show();
    const auto features = StartDesktopFeatures(Radio, QDBusConnection::sessionBus());
    const int status = application.exec();
    application.SetMessageBoxes(nullptr); // they go with the window
    return status;
}
