#pragma once
#include <QByteArray>
#include <QStringList>

// A RealAudio metafile (.ram): one address a line, "#" starting a comment
// line; a line "--stop--" ends the list.
QStringList ParseRam(const QByteArray& bytes);
