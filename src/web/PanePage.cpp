#include "web/PanePage.h"

#include <QCoreApplication>
#include <QWebEngineSettings>

TPanePage::TPanePage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    QWebEngineSettings* options = settings();
    // window.open without a click or key of the listener is refused by the engine.
    options->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Otherwise a link to smb://, ssh:// or any scheme the engine does not
    // know goes to the desktop's opener.
    options->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

void TPanePage::javaScriptAlert(const QUrl&, const QString&) {}

bool TPanePage::javaScriptConfirm(const QUrl&, const QString& message)
{
    // The engine asks its beforeunload question through here, in these words.
    static const QString leavePage = QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    return message == leavePage;
}

bool TPanePage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) { return false; }
