#include "web/WebEngineSetup.h"

#include "platform/ProcessRights.h"

#include <QCoreApplication>
#include <QQuickWindow>

void PrepareWebEngine()
{
    // The engine will not start as root with its sandbox on; only root gets it turned off.
    if (RunsAsSuperuser())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The page view composes the whole window through OpenGL at every repaint
    // of any widget in it: with the ticker moving, 4-5 % of a core under
    // Mesa's software renderer, for a page that does not change. The software
    // scene graph redraws only what changed; the page is then drawn in
    // software too, which a directory's page does not feel.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
