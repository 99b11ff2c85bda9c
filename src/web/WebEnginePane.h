#pragma once
#include "web/WebPane.h"

class QWebEngineView;

// The web pane over QtWebEngine: one view filling the pane. Pages stay in it;
// whatever a page wants to open in a new window is offered to the desktop's
// browser through NewWindowRequested instead.
class TWebEnginePane : public TWebPane {
    Q_OBJECT
public:
    explicit TWebEnginePane(QWidget* parent = nullptr);
    void Navigate(const QString& address) override;
    void SetBodyBorderStyle(const QString& value) override;

    QWebEngineView* View() const { return view_; }

private:
    QWebEngineView* view_ = nullptr;
};
