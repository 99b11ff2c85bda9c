#include "playlists/PlaylistSniffer.h"

#include <QStringDecoder>

namespace {

constexpr qsizetype kTextProbeBytes = 512;
constexpr qsizetype kMaxSchemeLength = 32;
// Signatures sit at the start; this is enough for any XML prolog worth
// waiting for.
constexpr qsizetype kSignatureBytes = 64 * 1024;

TPlaylistSniff Is(const TPlaylistFormat& format) { return {TSniffVerdict::Playlist, &format}; }
TPlaylistSniff NotPlaylist() { return {TSniffVerdict::NotPlaylist, {}}; }
TPlaylistSniff NeedMore() { return {TSniffVerdict::NeedMore, {}}; }

// Audio and video types other than the playlist ones. The ASF type is
// served both for ASF streams and for ASX files, so the bytes decide there.
bool IsMediaContentType(const QByteArray& mediaType)
{
    if (mediaType == "video/x-ms-asf" || mediaType == "application/vnd.ms-asf")
        return false;
    return mediaType.startsWith("audio/") || mediaType.startsWith("video/") || mediaType == "application/ogg";
}

// The head as single-byte text for the signature checks: UTF-16 decoded,
// byte-order marks and leading white space dropped.
QByteArray SignatureText(const QByteArray& head)
{
    QByteArray text;
    const QByteArray utf16 = head.mid(2, (head.size() - 2) & ~qsizetype(1)); // whole code units only
    if (head.startsWith("\xFF\xFE"))
        text = QString(QStringDecoder(QStringDecoder::Utf16LE).decode(utf16)).toLatin1();
    else if (head.startsWith("\xFE\xFF"))
        text = QString(QStringDecoder(QStringDecoder::Utf16BE).decode(utf16)).toLatin1();
    else
        text = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
    qsizetype start = 0;
    while (start < text.size()
           && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
        ++start;
    return text.mid(start);
}

bool StartsWithNoCase(const QByteArray& text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The text is shorter than `signature` and could still become it.
bool CouldBecome(const QByteArray& text, QByteArrayView signature)
{
    return text.size() < signature.size() && signature.first(text.size()).compare(text, Qt::CaseInsensitive) == 0;
}

bool LooksLikeText(const QByteArray& text)
{
    for (qsizetype i = 0; i < text.size() && i < kTextProbeBytes; ++i) {
        const unsigned char c = text[i];
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

bool IsSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-'
        || c == '.';
}

enum class TAddressLine { Yes, No, Undecided };

// Whether the first line is a network address ("scheme://..."), the one
// sign a plain M3U without a playlist type or extension gives of itself.
TAddressLine FirstLineIsAddress(const QByteArray& text, bool complete)
{
    qsizetype i = 0;
    while (i < text.size() && IsSchemeChar(text[i]))
        ++i;
    const QByteArrayView rest = QByteArrayView(text).sliced(i);
    // The same length limit as for a line cut short, so that the verdict
    // does not change when the rest of the line arrives.
    if (i > 0 && i <= kMaxSchemeLength && rest.startsWith("://"))
        return TAddressLine::Yes;
    const bool mayStillBe = rest.size() < 3 && QByteArrayView("://").startsWith(rest) && i <= kMaxSchemeLength;
    return !complete && mayStillBe ? TAddressLine::Undecided : TAddressLine::No;
}

// The name of the root element, "" when the markup has none (yet); sets
// `incomplete` when the head ends inside the prolog.
QByteArray XmlRootName(const QByteArray& text, bool& incomplete)
{
    incomplete = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n') {
            ++pos;
            continue;
        }
        if (text[pos] != '<')
            return {};
        const QByteArrayView rest = QByteArrayView(text).sliced(pos);
        const auto after = [&rest](QByteArrayView marker) {
            const qsizetype at = rest.indexOf(marker);
            return at < 0 ? -1 : at + marker.size();
        };
        qsizetype end = -1;
        if (rest.startsWith("<?"))
            end = after("?>");
        else if (rest.startsWith("<!--"))
            end = after("-->");
        else if (rest.startsWith("<!"))
            end = after(">");
        else {
            qsizetype nameEnd = 1;
            while (nameEnd < rest.size()
                   && (IsSchemeChar(rest[nameEnd]) || rest[nameEnd] == ':' || rest[nameEnd] == '_'))
                ++nameEnd;
            if (nameEnd == rest.size()) {
                incomplete = true;
                return {};
            }
            QByteArray name = rest.sliced(1, nameEnd - 1).toByteArray().toLower();
            const qsizetype colon = name.lastIndexOf(':');
            return colon < 0 ? name : name.mid(colon + 1);
        }
        if (end < 0) {
            incomplete = true;
            return {};
        }
        pos += end;
    }
    incomplete = true;
    return {};
}

// A format recognised: confirmed, unless bodies of its shape may be
// streams, in which case the whole body decides.
TPlaylistSniff Confirm(const TPlaylistFormat& format, const QByteArray& head, bool complete)
{
    if (!format.isStream)
        return Is(format);
    if (!complete)
        return NeedMore();
    return format.isStream(head) ? NotPlaylist() : Is(format);
}

const TPlaylistFormat* FormatOfTextStart(const QByteArray& text)
{
    return FindPlaylistFormat([&text](const TPlaylistFormat& format) {
        return !format.textStart.isEmpty() && StartsWithNoCase(text, format.textStart);
    });
}

bool CouldBecomeATextStart(const QByteArray& text)
{
    return FindPlaylistFormat([&text](const TPlaylistFormat& format) {
               return !format.textStart.isEmpty() && CouldBecome(text, format.textStart);
           })
        != nullptr;
}

const TPlaylistFormat* FormatOfXmlRoot(const QByteArray& root)
{
    return FindPlaylistFormat(
        [&root](const TPlaylistFormat& format) { return !format.xmlRoot.isEmpty() && format.xmlRoot == root; });
}

} // namespace

TPlaylistSniff SniffPlaylist(const QByteArray& contentType, const QByteArray& head, bool complete, const QUrl& address)
{
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    const TPlaylistFormat* typeFormat = FormatOfContentType(mediaType);
    if (!typeFormat && IsMediaContentType(mediaType))
        return NotPlaylist();
    const TPlaylistFormat* hint = typeFormat ? typeFormat : FormatOfExtension(address);

    const bool partOfBom = head.size() < 3
        && (QByteArrayView("\xEF\xBB\xBF").startsWith(head) || QByteArrayView("\xFF\xFE").startsWith(head)
            || QByteArrayView("\xFE\xFF").startsWith(head));
    const QByteArray text = SignatureText(head.left(kSignatureBytes));
    if (text.isEmpty() || (partOfBom && !complete)) {
        if (!complete)
            return NeedMore();
        return hint ? Confirm(*hint, head, complete) : NotPlaylist();
    }

    if (const TPlaylistFormat* format = FormatOfTextStart(text))
        return Confirm(*format, head, complete);
    if (!complete && CouldBecomeATextStart(text))
        return NeedMore();
    if (text[0] == '<') {
        bool incomplete = false;
        const QByteArray root = XmlRootName(text, incomplete);
        if (incomplete && !complete && head.size() < kSignatureBytes)
            return NeedMore();
        if (const TPlaylistFormat* format = FormatOfXmlRoot(root))
            return Confirm(*format, head, complete);
        return NotPlaylist(); // HTML pages, other XML
    }

    if (!LooksLikeText(text))
        return NotPlaylist();
    if (hint) {
        // Text so far; the next bytes may still show a binary stream, and the
        // verdict must not depend on how the response was cut into blocks.
        if (!complete && text.size() < kTextProbeBytes)
            return NeedMore();
        return Confirm(*hint, head, complete); // a playlist type with a damaged start: its parser finds what it can
    }
    const TPlaylistFormat* list =
        FindPlaylistFormat([](const TPlaylistFormat& format) { return format.plainAddressList; });
    if (!list)
        return NotPlaylist();
    switch (FirstLineIsAddress(text, complete)) {
    case TAddressLine::Yes:
        return Confirm(*list, head, complete);
    case TAddressLine::Undecided:
        return NeedMore();
    case TAddressLine::No:
        break;
    }
    return NotPlaylist();
}
