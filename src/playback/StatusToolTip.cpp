#include "playback/StatusToolTip.h"

#include <QTextDocument>

QString StatusToolTip(const QString& title)
{
    if (title.isEmpty())
        return {};
    // Escaped and wrapped as rich text on purpose: escaped text that did not
    // look like rich text would show its entities.
    return Qt::convertFromPlainText(title, Qt::WhiteSpaceNormal);
}
