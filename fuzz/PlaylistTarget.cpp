#include "FuzzTargets.h"

#include "playlists/Playlist.h"
#include "playlists/PlaylistFormats.h"
#include "playlists/PlaylistSniffer.h"
#include "playlists/PlaylistText.h"

#include <QByteArray>
#include <QUrl>
#include <array>

namespace {

// What servers announce in front of playlists and streams.
constexpr std::array<const char*, 8> kContentTypes = {"",
                                                      "audio/x-scpls",
                                                      "audio/x-mpegurl",
                                                      "video/x-ms-asf",
                                                      "application/xspf+xml",
                                                      "audio/mpeg",
                                                      "text/html; charset=utf-8",
                                                      "application/octet-stream"};

constexpr std::array<const char*, 4> kAddresses = {"http://127.0.0.1:8000/dir/list.pls", "http://127.0.0.1:8000/a.m3u",
                                                   "https://127.0.0.1/x.asx", "http://127.0.0.1:8000/stream"};

bool SameSniff(const TPlaylistSniff& a, const TPlaylistSniff& b)
{
    return a.verdict == b.verdict && (a.verdict != TSniffVerdict::Playlist || a.format == b.format);
}

} // namespace

// Input: one byte choosing the Content-Type, the address and how much of the
// body the sniffer sees first; the rest is the body of a response.
void FuzzPlaylist(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const unsigned char choice = static_cast<unsigned char>(bytes[0]);
    const QByteArray body(bytes.data() + 1, qsizetype(bytes.size() - 1));
    const QUrl address(QString::fromLatin1(kAddresses[choice % kAddresses.size()]));
    const QByteArray contentType = kContentTypes[(choice / 4) % kContentTypes.size()];

    // Every entry of every format becomes an absolute address without
    // control characters, or nothing.
    for (const TPlaylistFormat& format : PlaylistFormats()) {
        if (format.isStream)
            (void)format.isStream(body);
        for (const QString& entry : format.parse(body)) {
            const QString resolved = ResolvePlaylistEntry(entry, address);
            if (resolved.isEmpty())
                continue;
            FUZZ_CHECK(!QUrl(resolved).isRelative());
            for (QChar c : resolved)
                FUZZ_CHECK(c >= u' ' && c != u'\x7f');
        }
    }

    // The whole body always gets a verdict; a verdict reached on the first
    // bytes holds when more of the same body has arrived.
    const TPlaylistSniff whole = SniffPlaylist(contentType, body, true, address);
    FUZZ_CHECK(whole.verdict != TSniffVerdict::NeedMore);
    FUZZ_CHECK((whole.verdict == TSniffVerdict::Playlist) == (whole.format != nullptr));
    const qsizetype headSize = body.size() * (choice / 32) / 8;
    const TPlaylistSniff early = SniffPlaylist(contentType, body.first(headSize), false, address);
    if (early.verdict != TSniffVerdict::NeedMore)
        FUZZ_CHECK(SameSniff(early, SniffPlaylist(contentType, body, false, address)));

    // Lines are split at every line end and trimmed.
    for (const QString& line : PlaylistLines(DecodePlaylistText(body))) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        FUZZ_CHECK(line == line.trimmed());
    }
    (void)NumberedValues(body, QStringLiteral("File"));
    const QString text = QString::fromLatin1(body);
    const QString decoded = DecodeXmlEntities(text);
    if (!text.contains(u'&'))
        FUZZ_CHECK(decoded == text);
}
