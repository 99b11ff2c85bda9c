/*
 * Scans decoded text from one "<" to the next and collects the addresses of the tags that name a
 * stream or another playlist. ParseAsx finds each tag and checks its name, then HrefOfTag walks
 * the attributes. Both share one position, which only moves forward, so broken markup cannot stall
 * the scan.
 */
#include "playlists/AsxPlaylist.h"

#include "playlists/PlaylistText.h"

namespace {

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':' || c == u'.'; }

// Reads the attributes of the tag whose name ends at `pos`; returns the
// href value (empty when none) and leaves `pos` after the tag.
QString HrefOfTag(const QString& text, qsizetype& pos)
{
    const qsizetype size = text.size();
    QString href;
    while (pos < size) {
        while (pos < size && text.at(pos).isSpace())
            ++pos;
        if (pos >= size)
            break;
        if (text.at(pos) == u'>') {
            ++pos;
            break;
        }
        if (!IsNameChar(text.at(pos))) { // "/" of "/>", stray quotes and the like
            ++pos;
            continue;
        }
        const qsizetype nameStart = pos;
        while (pos < size && IsNameChar(text.at(pos)))
            ++pos;
        const QString name = text.mid(nameStart, pos - nameStart);
        while (pos < size && text.at(pos).isSpace())
            ++pos;
        // An attribute without a value ends here; the character stays unread, so a ">" still
        // closes the tag.
        if (pos >= size || text.at(pos) != u'=')
            continue;
        ++pos;
        while (pos < size && text.at(pos).isSpace())
            ++pos;
        QString value;
        if (pos < size && (text.at(pos) == u'"' || text.at(pos) == u'\'')) {
            const QChar quote = text.at(pos++);
            // Inside quotes a ">" belongs to the value. Without a closing quote the value takes
            // the rest of the text and pos ends at size + 1, which is why every read checks pos <
            // size first.
            qsizetype end = text.indexOf(quote, pos);
            if (end < 0)
                end = size;
            value = text.mid(pos, end - pos);
            pos = end + 1;
        } else {
            const qsizetype valueStart = pos;
            while (pos < size && !text.at(pos).isSpace() && text.at(pos) != u'>')
                ++pos;
            value = text.mid(valueStart, pos - valueStart);
        }
        // The first non-empty href wins; a later duplicate is ignored.
        if (href.isEmpty() && name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0)
            href = DecodeXmlEntities(value).trimmed();
    }
    return href;
}

} // namespace

QStringList ParseAsx(const QByteArray& bytes)
{
    const QString text = DecodePlaylistText(bytes);
    const qsizetype size = text.size();
    QStringList entries;
    qsizetype pos = 0;
    while ((pos = text.indexOf(u'<', pos)) >= 0) {
        // Tags inside a comment must not become entries. An unclosed comment ends the scan but
        // keeps the entries found before it.
        if (QStringView(text).mid(pos, 4) == u"<!--") {
            const qsizetype end = text.indexOf(QLatin1String("-->"), pos + 4);
            if (end < 0)
                break;
            pos = end + 3;
            continue;
        }
        // Stepping past "<" guarantees progress. In "</ref>" the name comes out empty, because "/"
        // is no name character, so closing tags add nothing.
        qsizetype nameEnd = ++pos;
        while (nameEnd < size && IsNameChar(text.at(nameEnd)))
            ++nameEnd;
        const QString name = text.mid(pos, nameEnd - pos);
        pos = nameEnd;
        if (name.compare(QLatin1String("ref"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("entryref"), Qt::CaseInsensitive) != 0)
            continue;
        const QString href = HrefOfTag(text, pos);
        if (!href.isEmpty())
            entries << href;
    }
    return entries;
}
