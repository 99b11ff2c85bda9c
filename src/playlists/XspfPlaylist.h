#pragma once
#include <QByteArray>
#include <QStringList>

// An XSPF playlist: the <location> of each <track>, in document order (a
// track's several locations are alternatives, kept in their order). Junk
// after the last complete track is ignored.
QStringList ParseXspf(const QByteArray& bytes);
