#include "window/StatusToolTip.h"

#include <QTextDocument>

QString VolumeText(int volume) { return QStringLiteral("Jacina zvuka: %1%").arg(volume); }

QString StatusToolTip(const QString& title, int volume)
{
    const QString volumeLine = VolumeText(volume);
    // Escaped and wrapped as rich text on purpose: escaped text that did not
    // look like rich text would show its entities.
    return Qt::convertFromPlainText(title.isEmpty() ? volumeLine : title + QLatin1Char('\n') + volumeLine,
                                    Qt::WhiteSpaceNormal);
}
