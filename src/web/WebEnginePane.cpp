#include "WebEnginePane.h"

// Placeholder until the engine is wired in.
TWebEnginePane::TWebEnginePane(QWidget* parent) : TWebPane(parent) {}
void TWebEnginePane::Navigate(const QString&) {}
void TWebEnginePane::SetBodyBorderStyle(const QString&) {}
