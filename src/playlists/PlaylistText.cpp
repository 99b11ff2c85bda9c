/*
 * Turns the raw bytes of a playlist into text, lines and values. Bytes are decoded first, then cut
 * into trimmed lines; the reader of numbered keys runs both steps itself, while the entity decoder
 * takes text already decoded. No state is kept between calls and no error is reported: what does
 * not fit is skipped or left as written.
 */
#include "playlists/PlaylistText.h"

#include <QStringDecoder>
#include <algorithm>
#include <utility>
#include <vector>

QString DecodePlaylistText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // Stateless makes a sequence cut short at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    // One bad sequence turns the whole body to Latin-1, which has a character for every byte and
    // so cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(body);
    return text;
}

QStringList PlaylistLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    // Runs one step past the last character, so that a last line without a line end is kept; "a\n"
    // therefore gives "a" and "", and empty text one empty line.
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && text[i] != u'\n' && text[i] != u'\r')
            continue;
        lines << text.mid(start, i - start).trimmed();
        if (i + 1 < size && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

QStringList NumberedValues(const QByteArray& bytes, const QString& prefix)
{
    std::vector<std::pair<qulonglong, QString>> numbered;
    for (const QString& line : PlaylistLines(DecodePlaylistText(bytes))) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString digits = key.mid(prefix.size());
        if (digits.isEmpty()
            || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        bool ok = false;
        const qulonglong n = digits.toULongLong(&ok);
        const QString value = line.mid(equals + 1).trimmed();
        // A number too large for 64 bits, a zero or an empty value is dropped here, so an empty
        // "File1=" does not shadow a later filled one.
        if (ok && n > 0 && !value.isEmpty())
            numbered.emplace_back(n, value);
    }
    // Must be stable: the loop below keeps the first of equal numbers, which has to be the earlier
    // line. File2=b, File1=a, File2=c gives a, b.
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList values;
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        if (i == 0 || numbered[i].first != numbered[i - 1].first)
            values << numbered[i].second;
    }
    return values;
}

QString DecodeXmlEntities(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // References are short: look for their end only close by, so that
        // a text full of "&" costs no more than its length.
        const qsizetype near = text[i] == u'&' ? QStringView(text).mid(i + 1, 12).indexOf(u';') : -1;
        const qsizetype semicolon = near < 0 ? -1 : i + 1 + near;
        if (semicolon < 0) {
            out += text[i++];
            continue;
        }
        const QString name = text.mid(i + 1, semicolon - i - 1);
        QString replacement;
        if (name == u"amp")
            replacement = QStringLiteral("&");
        else if (name == u"lt")
            replacement = QStringLiteral("<");
        else if (name == u"gt")
            replacement = QStringLiteral(">");
        else if (name == u"quot")
            replacement = QStringLiteral("\"");
        else if (name == u"apos")
            replacement = QStringLiteral("'");
        else if (name.startsWith(u'#') && name.size() > 1) {
            bool ok = false;
            const bool hex = name[1] == u'x' || name[1] == u'X';
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        }
        if (replacement.isEmpty()) {
            // Only the "&" is passed on, so a reference starting further in is still found:
            // "&x&amp;" becomes "&x&".
            out += text[i++];
            continue;
        }
        // The replacement is not scanned again: "&amp;lt;" ends as "&lt;", not "<".
        out += replacement;
        i = semicolon + 1;
    }
    return out;
}
