/*
 * Walks the XML once with a pull reader, keeping a stack of open element names so that only a
 * location directly inside a track counts.
 */
#include "playlists/XspfPlaylist.h"

#include <QXmlStreamReader>

QStringList ParseXspf(const QByteArray& bytes)
{
    QStringList entries;
    QXmlStreamReader reader(bytes);
    QList<QString> open; // names of the elements around the reader
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isEndElement() && !open.isEmpty()) {
            open.removeLast();
        } else if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            if (name == u"location" && !open.isEmpty() && open.last() == u"track") {
                // This also consumes the end tag, so location is never pushed on the stack and
                // needs no pop.
                const QString location = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                if (!reader.hasError() && !location.isEmpty())
                    entries << location;
            } else {
                open << name;
            }
        }
    }
    return entries;
}
