/*
 * Decides which addresses the engine may be given, and puts them in the form it takes. Both
 * functions trim first and read the scheme from the text before "://", so "file:/x" counts as
 * having none and is refused. The rewriting does not check the address.
 */
#include "playlists/StreamAddress.h"

#include <QStringList>
#include <QUrl>

namespace {

const QStringList& PlayableSchemes()
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mms"),
                                     QStringLiteral("mmsh"), QStringLiteral("mmst"),  QStringLiteral("rtsp"),
                                     QStringLiteral("rtmp")};
    return schemes;
}

// The scheme of "scheme://...", lower case; empty when the address has none.
QString SchemeOf(const QString& address)
{
    const qsizetype end = address.indexOf(QStringLiteral("://"));
    if (end <= 0)
        return {};
    const QString scheme = address.left(end).toLower();
    // The limit at 0x7f is needed because isLetterOrNumber also accepts letters outside ASCII.
    for (const QChar c : scheme)
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.') || c.unicode() > 0x7f)
            return {};
    return scheme;
}

bool HasControlCharacters(const QString& address)
{
    for (const QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

bool IsPlayableStreamAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (HasControlCharacters(trimmed) || !PlayableSchemes().contains(SchemeOf(trimmed)))
        return false;
    const QUrl url(trimmed, QUrl::TolerantMode);
    return url.isValid() && !url.host().isEmpty();
}

QString EngineAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (SchemeOf(trimmed) == QStringLiteral("mms"))
        return QStringLiteral("mmsh") + trimmed.mid(3);
    return trimmed;
}
