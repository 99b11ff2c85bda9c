#include "StreamAddress.h"

#include <QUrl>

// The same rule in its smallest form: network schemes the engine plays,
// with a host.
bool IsPlayableStreamAddress(const QString& address)
{
    static const QStringList schemes{"http", "https", "mms", "mmsh", "mmst", "rtsp", "rtmp"};
    const QUrl url(address);
    return url.isValid() && schemes.contains(url.scheme().toLower()) && !url.host().isEmpty();
}
