#pragma once
#include <QByteArray>
#include <QStringList>

// An ASF reference file ("[Reference]", Ref1=..., Ref2=...): the entries
// as written, in the order of their numbers. Its http:// entries are often
// MMS streams under another name; they stay exactly as given.
QStringList ParseAsfReference(const QByteArray& bytes);
