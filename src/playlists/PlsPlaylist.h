#pragma once
#include <QByteArray>
#include <QStringList>

// A PLS playlist ("[playlist]", File1=..., File2=...): the entries as
// written, in the order of their numbers, not of their lines.
QStringList ParsePls(const QByteArray& bytes);
