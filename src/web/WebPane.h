#pragma once
#include <QString>
#include <QUrl>
#include <QWidget>

// The web page in the right-hand panel. Everything below this widget (the
// engine's own render widget) counts as "the page" for the input filter.
class TWebPane : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Starts loading; returns at once.
    virtual void Navigate(const QString& address) = 0;
    // Sets document.body.style.borderStyle; does nothing without a body.
    virtual void SetBodyBorderStyle(const QString& value) = 0;

signals:
    // After each completed navigation.
    void NavigateComplete2();
    // The page asked for a new window (target=_blank, window.open).
    void NewWindowRequested(const QUrl& url);
};
