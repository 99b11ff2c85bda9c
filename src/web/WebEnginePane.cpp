#include "web/WebEnginePane.h"

#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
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

} // namespace

TWebEnginePane::TWebEnginePane(QWidget* parent) : TWebPane(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    // The engine's default profile keeps nothing on disk: the pane shows the
    // directory's home page, the program writes no file but its local copy
    // of the directory, and two running copies share no engine state.
    QWebEnginePage* page = view_->page();
    layout->addWidget(view_);
    setFocusProxy(view_);

    // Every navigation of the top-level document ends here, failed ones too:
    // the engine then shows its own error page.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) { emit NavigateComplete2(); });
    // Links with a target and window.open: the address goes to the desktop's
    // browser; no second window of ours ever opens, since the request is never
    // taken up (the view then opens nothing).
    connect(page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        if (IsHttpUrl(request.requestedUrl()))
            emit NewWindowRequested(request.requestedUrl());
    });
}

void TWebEnginePane::Navigate(const QString& address) { view_->load(QUrl(address)); }

void TWebEnginePane::SetBodyBorderStyle(const QString& value)
{
    // In a world of its own, so page scripts cannot stand in for the body.
    view_->page()->runJavaScript(
        QStringLiteral("if (document.body) document.body.style.borderStyle = %1;").arg(JavaScriptStringLiteral(value)),
        QWebEngineScript::ApplicationWorld);
}
