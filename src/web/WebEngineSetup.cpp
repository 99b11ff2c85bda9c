#include "web/WebEngineSetup.h"

#include "platform/AssistiveTechnology.h"
#include "platform/ProcessRights.h"

#include <QCoreApplication>
#include <QList>
#include <QQuickWindow>

namespace {

constexpr char kNoUnsandboxedHelper[] = "--no-unsandboxed-zygote";
constexpr char kPageAccessibility[] = "--force-renderer-accessibility";

bool HasSwitch(const QList<QByteArray>& words, const QByteArray& name)
{
    for (const QByteArray& word : words)
        if (word == name || word.startsWith(name + '='))
            return true;
    return false;
}

} // namespace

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

void PrepareWebEngineSwitches()
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            WebEngineSwitches(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), AssistiveTechnologyActive()));
}

QByteArray WebEngineSwitches(const QByteArray& given, bool assistiveTechnologyActive)
{
    QList<QByteArray> words = given.simplified().split(' ');
    words.removeAll(QByteArray());
    QList<QByteArray> ours{kNoUnsandboxedHelper};
    if (assistiveTechnologyActive)
        ours << kPageAccessibility;
    for (const QByteArray& word : ours)
        if (!HasSwitch(words, word))
            words << word;
    return words.join(' ');
}
