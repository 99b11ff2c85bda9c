/*
 * Checks how SniffPlaylist judges a download from its content type, the bytes received so far,
 * whether those are all of them, and its address. Verdict turns the result into a string, so that
 * expectations and failures read as plain words. One test is a table of single judgements; the
 * other takes whole playlists and cuts them at each length, as they might arrive from the network.
 * The sample bodies at the top are shared by both.
 */
#include "playlists/PlaylistSniffer.h"

#include <gtest/gtest.h>

namespace {

// What the sniffer says, in the table's terms: a format's name, "not a
// playlist", or "need more" (as a string, to read well in failures).
std::string Verdict(const TPlaylistSniff& sniff)
{
    switch (sniff.verdict) {
    case TSniffVerdict::NotPlaylist:
        return "not a playlist";
    case TSniffVerdict::NeedMore:
        return "need more";
    // Leaves the switch, as only this verdict needs a look at the format.
    case TSniffVerdict::Playlist:
        break;
    }
    // A playlist verdict with a null format gets a text that matches no row, so it fails as a
    // readable mismatch instead of a crash.
    return sniff.format ? sniff.format->name : "a playlist of no format";
}

const QByteArray kPls = "[playlist]\nNumberOfEntries=1\nFile1=http://a.example:8000/\n";
const QByteArray kExtM3u = "#EXTM3U\n#EXTINF:-1,Radio\nhttp://a.example:8000/stream\n";
// Starts like kExtM3u and also has an EXTINF line; the EXT-X lines tell them apart. Calling it M3U
// on the shared first line would be wrong, which is why an extended M3U has to wait for its end.
const QByteArray kHls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg1.aac\n";
// The prolog and the comment keep the root element away from the start, and its capitals check
// that letter case does not matter.
const QByteArray kAsx = "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<ASX version=\"3.0\"><Entry><Ref "
                        "href=\"mms://a/\"/></Entry></ASX>";
// Opens with an XML prolog as kAsx does, so the first bytes fit both formats and the root element
// has to decide.
const QByteArray kXspf =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
    "<trackList><track><location>http://a/</location></track></trackList></playlist>";
const QByteArray kAsfReference = "[Reference]\r\nRef1=http://a.example/live?MSWMExt=.asf\r\n";
// The length is spelled out because the bytes contain zeros: read as a C string, the sample would
// end after 10 of its 16 bytes.
const QByteArray kAsfStream("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
// Needs its length for the same reason, or 4 of the 14 bytes would be left.
const QByteArray kMp3Frames("\xFF\xFB\x90\x64\x00\x00\x00\x00\xFF\xFB\x90\x64\x00\x00", 14);

} // namespace

TEST(PlaylistSniffer, TellsPlaylistsFromStreams)
{
    // The rows also fix which evidence wins. A plain audio type settles the matter before any
    // byte, even against PLS text in the body. A playlist type still waits for bytes, and an HTML
    // error page or binary data overrules it. The ASF type says nothing by itself, so the same
    // type gives ASX, ASF reference or a stream depending on the body.
    const struct {
        const char* name;
        QByteArray contentType;
        // May be any first part of the body. Waiting for more has a limit: an unclosed comment of
        // 70,004 bytes is given up as not a playlist although more could follow.
        QByteArray head;
        // Tells whether head is the whole body. The same bytes can wait or be settled by it:
        // "[pla" needs more while false, and is not a playlist once true, as the signature can no
        // longer be completed.
        bool complete;
        // Its ending is the weakest hint. It turns the lone line "stream.mp3" into an M3U under
        // x.M3U, where x gives nothing, but it does not outweigh MP3 bytes or an audio type.
        const char* address;
        const char* verdict;
    } cases[] = {
        // The Content-Type alone
        {"audio before any byte", "audio/mpeg", "", false, "http://h/list.pls", "not a playlist"},
        {"audio with parameters", "Audio/AACP; charset=x", "", false, "", "not a playlist"},
        {"Ogg", "application/ogg", "", false, "", "not a playlist"},
        {"audio type wins over playlist-looking bytes", "audio/mpeg", kPls, false, "", "not a playlist"},
        {"PLS type waits for bytes", "audio/x-scpls", "", false, "", "need more"},
        {"PLS type and bytes", "audio/x-scpls", kPls, false, "", "PLS"},
        {"PLS type, damaged start", "audio/x-scpls", "junk\nFile1=http://x/\n", true, "", "PLS"},
        {"PLS type, empty body", "audio/x-scpls", "", true, "", "PLS"},
        {"M3U type, plain list", "audio/x-mpegurl", "stream.mp3\n", true, "", "M3U"},
        {"XSPF type", "application/xspf+xml", kXspf, false, "", "XSPF"},
        {"RealAudio metafile type", "audio/x-pn-realaudio", "rtsp://a.example/live.rm\n", true, "", "RAM"},
        {"RealAudio type, binary stream", "audio/x-pn-realaudio", QByteArray(".ra\xfd\x00\x04\x00\x00", 8), false, "",
         "not a playlist"},
        {".ram ending, text type", "text/plain", "# Radio\nhttp://a.example/live\n", true, "http://h/a.ram", "RAM"},
        {"ASX type", "video/x-ms-asx", kAsx, false, "", "ASX"},
        {"WAX type, HTML error page", "audio/x-ms-wax", "<html><body>503</body></html>", true, "", "not a playlist"},
        // The ASF type is both: the bytes decide
        {"ASF type, ASX inside", "video/x-ms-asf", kAsx, false, "", "ASX"},
        {"ASF type, reference file inside", "video/x-ms-asf", kAsfReference, false, "", "ASF reference"},
        {"ASF type, ASF stream", "video/x-ms-asf", kAsfStream, false, "", "not a playlist"},
        {"ASF type, no byte yet", "video/x-ms-asf", "", false, "", "need more"},
        // First bytes without a telling type
        {"PLS as text/plain", "text/plain", kPls, false, "", "PLS"},
        {"PLS, any letter case, after BOM and blank lines", "", "\xEF\xBB\xBF\r\n\r\n  [Playlist]\r\nFile1=x", false,
         "", "PLS"},
        {"reference file", "application/octet-stream", kAsfReference, false, "", "ASF reference"},
        {"ASX after prolog and comment", "", kAsx, false, "", "ASX"},
        {"ASX as UTF-16", "", QByteArray("\xFF\xFE<\0a\0s\0x\0>\0", 12), false, "", "ASX"},
        {"XSPF", "text/xml", kXspf, false, "", "XSPF"},
        {"extended M3U waits for its end", "", kExtM3u, false, "", "need more"},
        {"extended M3U", "", kExtM3u, true, "", "M3U"},
        {"HLS is a stream", "application/vnd.apple.mpegurl", kHls, true, "http://h/live.m3u8", "not a playlist"},
        {"HLS master as text", "text/plain", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow.m3u8\n", true, "",
         "not a playlist"},
        {"plain M3U: a line of address", "text/plain", "http://a.example:8000/stream\r\n", true, "", "M3U"},
        {"plain M3U: relative line with .m3u hint", "application/octet-stream", "stream.mp3\n", true, "http://h/x.M3U",
         "M3U"},
        {"the same without the hint", "application/octet-stream", "stream.mp3\n", true, "http://h/x", "not a playlist"},
        {"the extension hint does not beat the bytes", "", kMp3Frames, false, "http://h/x.pls", "not a playlist"},
        {"the extension hint does not beat an audio type", "audio/mpeg", "", false, "http://h/x.m3u", "not a playlist"},
        {"HTML page", "text/html", "<!DOCTYPE html>\n<html><head>", false, "", "not a playlist"},
        {"other XML", "", "<?xml version=\"1.0\"?><rss version=\"2.0\">", false, "", "not a playlist"},
        {"MP3 frames", "", kMp3Frames, false, "", "not a playlist"},
        {"ID3 tag", "application/octet-stream", QByteArray("ID3\x03\x00\x00\x00\x00\x0F\x76", 10), false, "",
         "not a playlist"},
        {"Ogg page", "", QByteArray("OggS\x00\x02\x00\x00", 8), false, "", "not a playlist"},
        {"directory-like text", "text/plain", "[INFO]\r\nVerzija=v1.1\r\n", false, "", "not a playlist"},
        {"empty body, no type", "", "", true, "", "not a playlist"},
        // Cut short
        {"a signature cut short waits", "", "[pla", false, "", "need more"},
        {"a signature cut short at the end", "", "[pla", true, "", "not a playlist"},
        {"an address cut short waits", "", "htt", false, "", "need more"},
        {"XML prolog cut short waits", "", "<?xml vers", false, "", "need more"},
        {"XML prolog cut short at the end", "", "<?xml vers", true, "", "not a playlist"},
        {"an endless prolog is given up", "", "<!--" + QByteArray(70000, 'x'), false, "", "not a playlist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT rather than ASSERT, so one wrong row does not hide the ones after it; the trace
        // above says which row it was.
        EXPECT_EQ(Verdict(SniffPlaylist(c.contentType, c.head, c.complete, QUrl(QString::fromLatin1(c.address)))),
                  c.verdict);
    }
}

// The resolver asks again with each piece that arrives: no cut of a
// playlist may be taken for a stream, nor for another kind.
TEST(PlaylistSniffer, NoCutMisjudgesAPlaylist)
{
    // kHls is missing on purpose of the check below: its right verdict is "not a playlist", which
    // the ASSERT refuses.
    const struct {
        QByteArray contentType;
        QByteArray body;
    } playlists[] = {
        {"", kPls},
        {"", kExtM3u},
        {"", kAsx},
        {"", kXspf},
        {"video/x-ms-asf", kAsfReference},
        {"text/plain", "http://a.example:8000/stream\n"},
        {"audio/x-mpegurl", "stream.mp3\n"},
        {"", QByteArray("\xFF\xFE<\0a\0s\0x\0>\0", 12)},
    };
    for (const auto& p : playlists) {
        // The verdict on the complete body is the measure for its cuts. No address is passed, so
        // no file ending helps.
        const std::string whole = Verdict(SniffPlaylist(p.contentType, p.body, true));
        // Without this, a sample misjudged as a whole would make "not a playlist" the accepted
        // answer for its cuts too.
        ASSERT_NE(whole, "not a playlist") << p.body.toStdString();
        // Starts with no bytes at all and stops one short of the whole. In the UTF-16 sample, odd
        // cuts split a character in half.
        for (qsizetype cut = 0; cut < p.body.size(); ++cut) {
            const std::string part = Verdict(SniffPlaylist(p.contentType, p.body.left(cut), false));
            // Deciding early is allowed if the decision is the final one: a PLS can be named from
            // its first lines, while an extended M3U keeps asking for more.
            EXPECT_TRUE(part == "need more" || part == whole) << p.body.left(cut).toStdString() << " -> " << part;
        }
    }
}
