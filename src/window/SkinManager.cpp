/*
 * Replaces the window's style sheet with the skin, or leaves it alone if the resource cannot be
 * opened.
 */
#include "window/SkinManager.h"

#include <QFile>
#include <QWidget>

void TSkinManager::Apply(QWidget& window) const
{
    QFile sheet(QStringLiteral(":/skin/skin.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        window.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}
