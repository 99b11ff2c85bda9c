#pragma once
#include <QByteArray>
#include <QString>

// A file's bytes; empty when it cannot be read.
QByteArray ReadBytes(const QString& path);
// Writes the file whole (a failed write fails the current test).
void WriteBytes(const QString& path, const QByteArray& bytes);
