/*
 * Checks an address in two steps before the desktop sees it.
 */
#include "shell/Shell.h"

#include <QDesktopServices>
#include <QUrl>

bool IsWebAddress(const QString& address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool TDesktopShell::Open(const QString& address)
{
    // Tested first, so file: or mailto: addresses never reach the desktop's opener.
    if (!IsWebAddress(address))
        return false;
    const QUrl url(address);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}
