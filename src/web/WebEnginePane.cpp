#include "web/WebEnginePane.h"

#include "web/PageAccessibility.h"
#include "web/PageFocusEcho.h"
#include "web/PanePage.h"
#include "web/PaneProfile.h"
#include "web/UnreachablePage.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

bool IsHttpUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// `text` as a JavaScript string literal that cannot end early, whatever it holds.
QString JavaScriptStringLiteral(const QString& text)
{
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return literal + QLatin1Char('"');
}

// A navigation that gave way to another one is no failure to show.
constexpr int kAborted = -3;

} // namespace

TWebEnginePane::TWebEnginePane(QWidget* parent) : TWebPane(parent), profile_(std::make_unique<TPaneProfile>())
{
    InstallPageFocusEcho();
    InstallPageAccessibility();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    // Off the record: the pane shows the directory's home page, the program
    // writes no file but its local copy of the directory, and two running
    // copies share no engine state.
    auto* page = new TPanePage(profile_->Profile(), view_);
    // Failures get our page instead of the engine's English one.
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    view_->setPage(page);
    layout->addWidget(view_);
    setFocusProxy(view_);

    // Every navigation of the top-level document ends here, failed ones too.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
        NameUntitledPage();
        emit NavigateComplete2();
    });
    connect(page, &QWebEnginePage::loadingChanged, this, &TWebEnginePane::LoadingChanged);
    // A click elsewhere in the window leaves the page's element focused in the
    // page, and so, for screen readers, beside the control that has the focus.
    // A window that only goes to the background keeps it, for its return.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inPage = [this](QWidget* widget) { return widget == this || isAncestorOf(widget); };
        if (old != nullptr && now != nullptr && inPage(old) && !inPage(now))
            view_->page()->runJavaScript(QStringLiteral("if (document.activeElement) document.activeElement.blur();"),
                                         QWebEngineScript::ApplicationWorld);
    });
    // Killed, out of memory or crashed, the renderer leaves the view blank until we act.
    clock_.start();
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &TWebEnginePane::RendererEnded);
    // Links with a target and window.open at a click: the address goes to the
    // desktop's browser; no second window of ours ever opens, since the
    // request is never taken up (the view then opens nothing). A page's own
    // window.open calls, with no click or key behind them, go nowhere.
    connect(page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        if (request.isUserInitiated() && IsHttpUrl(request.requestedUrl()))
            emit NewWindowRequested(request.requestedUrl());
    });
}

// The page and its view go before the profile they run on; the renderer
// that ends with them is no renderer to recover.
TWebEnginePane::~TWebEnginePane()
{
    view_->page()->disconnect(this);
    delete view_;
}

void TWebEnginePane::Navigate(const QString& address) { view_->load(QUrl(address)); }

void TWebEnginePane::SetBodyBorderStyle(const QString& value)
{
    // In a world of its own, so page scripts cannot stand in for the body.
    view_->page()->runJavaScript(
        QStringLiteral("if (document.body) document.body.style.borderStyle = %1;").arg(JavaScriptStringLiteral(value)),
        QWebEngineScript::ApplicationWorld);
}

void TWebEnginePane::NameUntitledPage()
{
    // The title names the page's document for screen readers; without one it
    // is an unnamed "document". In a world of its own, as the border.
    if (accessibleName().isEmpty())
        return;
    view_->page()->runJavaScript(
        QStringLiteral("if (!document.title) document.title = %1;").arg(JavaScriptStringLiteral(accessibleName())),
        QWebEngineScript::ApplicationWorld);
}

void TWebEnginePane::LoadingChanged(const QWebEngineLoadingInfo& loading)
{
    if (loading.status() != QWebEngineLoadingInfo::LoadFailedStatus || loading.errorCode() == kAborted)
        return;
    // The server answered with an error status: what it sent is its page.
    if (loading.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return;
    // Later, out of the engine's own call; the failed address stays the
    // page's, so a reload tries it again.
    QMetaObject::invokeMethod(
        view_, [view = view_, url = loading.url()] { view->setHtml(UnreachablePageHtml(), url); },
        Qt::QueuedConnection);
}

void TWebEnginePane::RendererEnded()
{
    const TRendererAction action = recovery_.RendererEnded(clock_.elapsed());
    // Out of the engine's own call, as a failed load's page is.
    QMetaObject::invokeMethod(
        view_,
        [view = view_, action] {
            if (action == TRendererAction::Reload)
                view->reload();
            else if (action == TRendererAction::ShowOfflinePage)
                view->setHtml(UnreachablePageHtml(), view->url());
        },
        Qt::QueuedConnection);
}
