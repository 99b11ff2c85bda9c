#pragma once
#include <QWebEnginePage>

// The page of the web pane, held to what a page inside a player may do: its
// JavaScript dialogs never show (a modal box would take the whole window
// from the listener), it opens pop-ups only when the listener asked for one,
// and it hands no address of another scheme to the desktop.
class TPanePage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit TPanePage(QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    // alert() returns at once, confirm() and prompt() as if cancelled; a
    // page asking "leave this page?" is left, as the listener wanted.
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                          QString* result) override;
};
