#pragma once
#include <QString>

// The status line's tooltip for a now-playing title: the title exactly as
// sent, never read as markup (a tooltip renders anything that looks like
// rich text). Empty for no title, which leaves no tooltip.
QString StatusToolTip(const QString& title);
