/*
 * Checks the environment's address and adds a missing final slash to whichever is used.
 */
#include "directory/DirectoryBaseUrl.h"

#include <QUrl>

QString DirectoryBaseUrl()
{
    QString base = QString::fromUtf8(qgetenv("KAVORA_DIRECTORY_URL")).trimmed();
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An unset variable has no host, so it ends here too.
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        base = QStringLiteral(KAVORA_DEFAULT_DIRECTORY_URL);
    if (!base.endsWith('/'))
        base += '/';
    return base;
}
