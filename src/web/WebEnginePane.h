#pragma once
#include "WebPane.h"

// The web pane over QtWebEngine.
class TWebEnginePane : public TWebPane {
    Q_OBJECT
public:
    explicit TWebEnginePane(QWidget* parent = nullptr);
    void Navigate(const QString& address) override;
    void SetBodyBorderStyle(const QString& value) override;
};
