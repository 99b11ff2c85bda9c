#include "window/StatusToolTip.h"

#include <QTextDocument>
#include <QWidget>

QString VolumeText(int volume) { return QStringLiteral("Jacina zvuka: %1%").arg(volume); }

QString StatusToolTipText(const QString& title, int volume)
{
    const QString volumeLine = VolumeText(volume);
    return title.isEmpty() ? volumeLine : title + QLatin1Char('\n') + volumeLine;
}

QString StatusToolTip(const QString& title, int volume)
{
    // Escaped and wrapped as rich text on purpose: escaped text that did not
    // look like rich text would show its entities.
    return Qt::convertFromPlainText(StatusToolTipText(title, volume), Qt::WhiteSpaceNormal);
}

void ShowStatusToolTip(QWidget& statusLine, const QString& title, int volume)
{
    statusLine.setToolTip(StatusToolTip(title, volume));
    statusLine.setAccessibleDescription(StatusToolTipText(title, volume));
}
