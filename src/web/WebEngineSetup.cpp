#include "web/WebEngineSetup.h"

#include <QCoreApplication>
#include <unistd.h>

void PrepareWebEngine()
{
    // The engine will not start as root with its sandbox on; only root gets it turned off.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
