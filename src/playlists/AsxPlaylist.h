#pragma once
#include <QByteArray>
#include <QStringList>

// An ASX 3.0 playlist: the href of every <ref> (a stream) and <entryref>
// (another playlist) in document order. ASX in the wild is rarely valid
// XML (any letter case, unquoted or unescaped attributes), so this scans
// tags instead of parsing a document.
QStringList ParseAsx(const QByteArray& bytes);
