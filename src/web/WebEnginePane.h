#pragma once
#include "web/RendererRecovery.h"
#include "web/WebPane.h"

#include <QElapsedTimer>
#include <memory>

class QWebEngineLoadingInfo;
class QWebEngineView;
class TPaneProfile;

// The web pane over QtWebEngine: one view filling the pane. Pages stay in it;
// whatever a page wants to open in a new window at the listener's click is
// offered to the desktop's browser through NewWindowRequested instead. A page
// that cannot be loaded is replaced by a page of ours, and so is one whose
// renderer keeps ending; a renderer that ends once is answered by a reload.
class TWebEnginePane : public TWebPane {
    Q_OBJECT
public:
    explicit TWebEnginePane(QWidget* parent = nullptr);
    ~TWebEnginePane() override;
    void Navigate(const QString& address) override;
    void SetBodyBorderStyle(const QString& value) override;

    QWebEngineView* View() const { return view_; }

private:
    void LoadingChanged(const QWebEngineLoadingInfo& loading);
    // A page without a title is named as the pane is ("Stranica servera").
    void NameUntitledPage();
    void RendererEnded();

    std::unique_ptr<TPaneProfile> profile_;
    QWebEngineView* view_ = nullptr;
    TRendererRecovery recovery_;
    QElapsedTimer clock_;
};
