#include "web/WebEngineSetup.h"

#include "shell/ProcessRights.h"

#include <QCoreApplication>

void PrepareWebEngine()
{
    // The engine will not start as root with its sandbox on; only root gets it turned off.
    if (RunsAsSuperuser())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
