/*
 * Playlist parsers are given literal bytes, and the entries they find are compared in order with a
 * written list. The parsers share one signature, bytes in and a list of strings out, so a single
 * table runner serves them through a function pointer. Relative entries leave the parser
 * unresolved; ResolvePlaylistEntry joins them to the playlist's address and has a test of its own.
 * The last two tests run both steps on randomly damaged input, then give single parsers input that
 * is very large or multiplies itself.
 */
#include "playlists/AsfReference.h"
#include "playlists/AsxPlaylist.h"
#include "playlists/M3uPlaylist.h"
#include "playlists/Playlist.h"
#include "playlists/PlaylistFormats.h"
#include "playlists/PlsPlaylist.h"
#include "playlists/RamPlaylist.h"
#include "playlists/XspfPlaylist.h"
#include "support/QtPrinting.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// An empty entries list is a real expectation: the input must yield nothing. Bytes made from a
// plain literal end at its first NUL, which is why the binary junk row passes its length.
struct TParseCase {
    const char* name;
    QByteArray bytes;
    QStringList entries;
};

void ExpectEntries(QStringList (*parse)(const QByteArray&), const std::vector<TParseCase>& cases)
{
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT rather than ASSERT, so one bad row does not hide the rows after it; the trace
        // above tells which row failed.
        EXPECT_EQ(parse(c.bytes), c.entries);
    }
}

QByteArray Utf16Le(const QString& text)
{
    // The byte order mark for little-endian UTF-16, which tells a reader that the low byte of each
    // unit comes first.
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text) {
        // Low byte, then high byte: '<' is U+003C and becomes 3C 00. Appending a single char keeps
        // that zero byte, where appending a C string would stop at it.
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

} // namespace

TEST(PlaylistParser, Pls)
{
    ExpectEntries(
        ParsePls,
        {
            {"shoutcast listing",
             "[playlist]\nnumberofentries=2\nFile1=http://a.example:8000/\nTitle1=(#1 - 12/500) Radio A\nLength1=-1\n"
             "File2=http://b.example:8010/stream\nTitle2=Radio A backup\nLength2=-1\nVersion=2\n",
             {"http://a.example:8000/", "http://b.example:8010/stream"}},
            {"ordered by number, not by line, and numerically",
             "[playlist]\r\nFile10=http://ten/\r\nFile2=http://two/\r\nFile9=http://nine/\r\nFile1=http://one/\r\n",
             {"http://one/", "http://two/", "http://nine/", "http://ten/"}},
            {"letter case, spaces, CR-only lines",
             "[Playlist]\rfile1 = http://x/a \rFILE2=relative/b.mp3\r",
             {"http://x/a", "relative/b.mp3"}},
            {"a repeated number keeps its first line",
             "[playlist]\nFile1=http://first/\nFile1=http://second/\n",
             {"http://first/"}},
            {"keys that only look like entries",
             "[playlist]\nFile=http://no-number/\nFileX=http://x/\nFile0=http://zero/\nFile-1=http://neg/\n"
             "File1\nFile3=\nFile99999999999999999999999=http://overflow/\nFileName1=http://other-key/\nFile4=http://"
             "ok/\n",
             {"http://ok/"}},
            {"a BOM, and Latin-1 text",
             "\xEF\xBB\xBF[playlist]\nFile1=http://a/\xC3\xA9\n",
             {QStringLiteral("http://a/\u00E9")}},
            {"Latin-1 bytes that are not UTF-8",
             "[playlist]\nFile1=http://a/\xE9\n",
             {QStringLiteral("http://a/\u00E9")}},
            {"empty", "", {}},
            {"section only", "[playlist]\nNumberOfEntries=0\n", {}},
            {"binary junk", QByteArray("\x00\xFF[playlist]\x00File1", 17), {}},
        });
}

// Spaces are trimmed before a line is judged, so an indented # still starts a comment. The last
// line counts even without a line end.
TEST(PlaylistParser, M3u)
{
    ExpectEntries(
        ParseM3u,
        {
            {"extended",
             "#EXTM3U\n#EXTINF:-1,Radio A - 128k\nhttp://a.example:8000/stream.mp3\n#EXTINF:-1,Radio A - 64k\n"
             "http://a.example:8000/low.aac\n",
             {"http://a.example:8000/stream.mp3", "http://a.example:8000/low.aac"}},
            {"plain, relative entries as written",
             "stream.mp3\r\n../up/other.ogg\r\n/root.mp3\r\n",
             {"stream.mp3", "../up/other.ogg", "/root.mp3"}},
            {"comments, blank lines, spaces, BOM",
             "\xEF\xBB\xBF\n\n  # a comment\n   http://a/ \t\n\n#EXTINF:0,x\n\r\nhttp://b/",
             {"http://a/", "http://b/"}},
            {"header only", "#EXTM3U\n", {}},
            {"empty", "", {}},
        });
}

// The #EXTM3U header and #EXTINF lines prove nothing, since a station list has them too. What
// tells HLS apart is a line that begins with #EXT-X-; the same text further along a line is part
// of an address.
TEST(PlaylistParser, HlsIsTellable)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool hls;
    } cases[] = {
        {"media playlist", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg1.aac\n", true},
        {"master playlist", "#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=128000\r\nlow/index.m3u8\r\n", true},
        {"station list", "#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/\n", false},
        {"tag text inside an entry is not a tag", "#EXTM3U\nhttp://a/#EXT-X-KEY\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsHlsPlaylist(c.bytes), c.hls);
    }
}

// ASX is read leniently, not as strict XML: unquoted values, unclosed tags and any letter case are
// accepted. Tag names must match whole, so reference is not taken for ref, and when href is
// repeated in a tag the first one stands. References are decoded inside values: &#38; gives & and
// &#x33; gives 3. A value cut off by the end of the input is kept, while a comment that never
// closes hides everything after it.
TEST(PlaylistParser, Asx)
{
    ExpectEntries(
        ParseAsx,
        {
            {"typical",
             "<asx version=\"3.0\">\n<title>Radio A</title>\n<entry>\n<title>Live</title>\n"
             "<ref href=\"mms://a.example/live\"/>\n<ref href=\"http://a.example:8080/live\" />\n</entry>\n</asx>\n",
             {"mms://a.example/live", "http://a.example:8080/live"}},
            {"upper case, several entries, entryref in document order",
             "<ASX VERSION=\"3.0\"><ENTRY><REF HREF=\"mms://one/\"/></ENTRY>"
             "<ENTRYREF HREF=\"http://two/more.asx\"/><Entry><Ref Href=\"mms://three/\"></Ref></Entry></ASX>",
             {"mms://one/", "http://two/more.asx", "mms://three/"}},
            {"single quotes, unquoted values, spaces around =",
             "<asx><entry><ref href='mms://q/'/><ref href=http://u/x?a=1><ref  href = \"rtsp://s/\" ></entry></asx>",
             {"mms://q/", "http://u/x?a=1", "rtsp://s/"}},
            {"character references are decoded",
             "<asx><entry><ref href=\"http://a/s?x=1&amp;y=2&#38;z=&#x33;\"/></entry></asx>",
             {"http://a/s?x=1&y=2&z=3"}},
            {"a > inside a quoted value", "<asx><ref href=\"http://a/?q=>\" /></asx>", {"http://a/?q=>"}},
            {"comments, other tags with href, other attributes first",
             "<asx><!-- <ref href=\"http://commented/\"/> --><moreinfo href=\"http://info/\"/><banner href=\"x.gif\"/>"
             "<logo href=\"l.png\"/><reference href=\"http://not-a-ref/\"/>"
             "<entry><ref title=\"t\" HREF=\"mms://real/\" href=\"mms://second-href/\"/></entry></asx>",
             {"mms://real/"}},
            {"cut off inside a value keeps what was written", "<asx><entry><ref href=\"http://a/cut", {"http://a/cut"}},
            {"UTF-16 with BOM",
             Utf16Le(QStringLiteral("<ASX version=\"3.0\"><Entry><Ref href=\"mms://w/\"/></Entry></ASX>")),
             {"mms://w/"}},
            {"junk", "<<<ref>>> <ref <ref href> <ref href=\"\"/> <!-- never closed <ref href=\"http://x/\"/>", {}},
            {"empty", "", {}},
        });
}

// Entries are numbered as in PLS, but the numbers need not begin at 1: Ref3 alone is enough. Keys
// without a number are dropped. An http address keeps its scheme and its query exactly.
TEST(PlaylistParser, AsfReference)
{
    ExpectEntries(
        ParseAsfReference,
        {
            {"typical, http entries kept exactly",
             "[Reference]\r\nRef1=http://a.example/live?MSWMExt=.asf\r\nRef2=http://10.0.0.1:80/live?MSWMExt=.asf\r\n",
             {"http://a.example/live?MSWMExt=.asf", "http://10.0.0.1:80/live?MSWMExt=.asf"}},
            {"ordered by number, letter case",
             "[reference]\nREF2=mms://two/\nref1=mms://one/\n",
             {"mms://one/", "mms://two/"}},
            {"other keys and junk",
             "[Reference]\nRef=mms://x/\nRefX=mms://y/\nBaseURL=http://b/\nRef3=mms://ok/\n\x01\x02",
             {"mms://ok/"}},
            {"empty", "", {}},
        });
}

// The --stop-- line ends the list, so the address after it is not returned even though it is well
// formed.
TEST(PlaylistParser, Ram)
{
    ExpectEntries(ParseRam,
                  {
                      {"one address a line",
                       "rtsp://a.example/live.rm\r\nhttp://a.example:8080/live\r\n",
                       {"rtsp://a.example/live.rm", "http://a.example:8080/live"}},
                      {"comments and blank lines", "# Radio A\n\n  http://a/  \n#http://b/\n", {"http://a/"}},
                      {"ends at --stop--", "http://a/\n--stop--\nhttp://b/\n", {"http://a/"}},
                      {"empty", "", {}},
                  });
}

// A location counts only as a direct child of a track: the one in the playlist's header and the
// one inside extension are both passed over. A track may hold several, and all are returned in
// document order with outer spaces trimmed. When the XML breaks off, entries completed before the
// break are kept.
TEST(PlaylistParser, Xspf)
{
    ExpectEntries(
        ParseXspf,
        {
            {"typical",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
             "<title>Radio</title>\n<location>http://not-a-track/</location>\n<trackList>\n"
             "<track><title>A</title><location>http://a.example/a.ogg</location></track>\n"
             "<track><location> http://b.example/b.mp3 </location><location>http://b2.example/</location></track>\n"
             "</trackList>\n</playlist>\n",
             {"http://a.example/a.ogg", "http://b.example/b.mp3", "http://b2.example/"}},
            {"references, CDATA, relative",
             "<playlist><trackList><track><location>http://a/?x=1&amp;y=2</location></track>"
             "<track><location><![CDATA[stream.ogg]]></location></track></trackList></playlist>",
             {"http://a/?x=1&y=2", "stream.ogg"}},
            {"a track with other elements inside location is not mistaken",
             "<playlist><trackList><track><extension application=\"x\"><location>http://ext/</location></extension>"
             "<location>http://real/</location></track></trackList></playlist>",
             {"http://real/"}},
            {"cut off after the first track",
             "<playlist><trackList><track><location>http://first/</location></track><track><loca",
             {"http://first/"}},
            {"not XML", "[playlist]\nFile1=http://x/\n", {}},
            {"empty", "", {}},
        });
}

TEST(PlaylistParser, EntriesAreResolvedAgainstThePlaylistAddress)
{
    // The query and the file name fall away when a relative entry is joined: stream.mp3 lands in
    // /dir/, and ../up climbs from /dir/ to /up. An entry with a scheme of its own comes back
    // unchanged, letter case included. A control character inside an entry gives an empty address,
    // which stands for no address.
    const QUrl base(QStringLiteral("http://host.example:8000/dir/list.pls?x=1"));
    const struct {
        QString entry;
        QString address;
    } cases[] = {
        {"stream.mp3", "http://host.example:8000/dir/stream.mp3"},
        {"/root/stream", "http://host.example:8000/root/stream"},
        {"../up", "http://host.example:8000/up"},
        {"//other.example/live", "http://other.example/live"},
        {"HTTP://Upper.Example/Kept", "HTTP://Upper.Example/Kept"},
        {"mms://wm.example/live", "mms://wm.example/live"},
        {"file:///etc/passwd", "file:///etc/passwd"},
        {"http://a/\nsplit", ""},
        {"http://a/\x01", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        EXPECT_EQ(ResolvePlaylistEntry(c.entry, base), c.address);
    }
}

// Truncated and damaged input: every parser returns, and what reaches the
// engine is an address of one clean line or nothing.
TEST(PlaylistParser, SurvivesJunk)
{
    // Pieces of several formats in one input, so that a single damaged copy gives several parsers
    // text of their own kind.
    const QByteArray sample =
        "[playlist]\nFile1=http://a/\n#EXTM3U\n<asx><entry><ref href=\"http://b/\"/></entry></asx>"
        "[Reference]\nRef1=http://c/\n<playlist><trackList><track><location>http://d/"
        "</location></track></trackList></playlist>";
    const QUrl base(QStringLiteral("http://host.example/list"));
    // A fixed seed gives the same sequence of inputs on every run, so a failure can be repeated.
    QRandomGenerator random(20261221);
    for (int round = 0; round < 2000; ++round) {
        // bounded() excludes its upper limit, so the + 1 lets the whole sample through as well as
        // every shorter cut down to nothing.
        QByteArray input = sample.left(random.bounded(sample.size() + 1));
        // Overwrites up to seven bytes, possibly the same one twice. An empty input is left alone,
        // as it has no position to pick.
        for (int flips = input.isEmpty() ? 0 : random.bounded(8); flips > 0; --flips)
            input[random.bounded(input.size())] = char(random.bounded(256));
        // Taking the parsers from the table brings a newly added format under this test without a
        // change here.
        for (const TPlaylistFormat& format : PlaylistFormats()) {
            for (const QString& entry : format.parse(input)) {
                EXPECT_FALSE(entry.isEmpty());
                const QString address = ResolvePlaylistEntry(entry, base);
                // An empty address passes this check and the next, and may occur: it is the answer
                // for an entry with control characters.
                EXPECT_EQ(address, address.trimmed());
                EXPECT_FALSE(std::any_of(address.begin(), address.end(), [](QChar c) { return c < u' '; }))
                    << address.toStdString();
            }
        }
    }
}

// Inputs built to make a careless parser work in quadratic time or blow
// up; each must give its plain answer (a slow one runs into the test's
// time limit).
TEST(PlaylistParser, HostileInputStaysCheap)
{
    const qsizetype mebibyte = 1024 * 1024;
    const QByteArray ampersands(mebibyte, '&');
    // None of these ampersands starts a reference, so all must come back as they are. Searching
    // ahead for a semicolon from each one would take quadratic time.
    EXPECT_EQ(ParseAsx("<asx><ref href=\"" + ampersands + "\"/></asx>"), QStringList{QString::fromLatin1(ampersands)});
    // The repeated piece is 5 bytes long, so the division keeps the input near one mebibyte. No
    // tag has an href, so there is no entry.
    EXPECT_EQ(ParseAsx(QByteArray("<ref ").repeated(mebibyte / 5)), QStringList{});
    // Nothing ever closes the first tag, so the whole input counts as one ref, and the first of
    // its many hrefs is the single entry.
    EXPECT_EQ(ParseAsx(QByteArray("<ref href=\"").repeated(mebibyte / 11)).size(), 1);

    QByteArray pls = "[playlist]\n";
    // Counting down puts the lines in exactly the reverse of the wanted order, so the parser has
    // to reorder all of them.
    for (int n = 100'000; n > 0; --n)
        pls += "File" + QByteArray::number(n) + "=http://h/" + QByteArray::number(n) + "\n";
    const QStringList ordered = ParsePls(pls);
    // Stops here on a wrong size, because first() and last() need a list that is not empty.
    // Ordered as text, the last entry would be number 99999 and not 100000.
    ASSERT_EQ(ordered.size(), 100'000);
    EXPECT_EQ(ordered.first(), "http://h/1");
    EXPECT_EQ(ordered.last(), "http://h/100000");

    EXPECT_EQ(ParseM3u(QByteArray("#\n").repeated(mebibyte / 2)), QStringList{});
    // One line of a mebibyte with no line end is still one entry.
    EXPECT_EQ(ParseM3u(QByteArray(mebibyte, 'a')).size(), 1);

    // About 150,000 elements opened inside one another and never closed; a parser that calls
    // itself for each level could exhaust the stack.
    EXPECT_EQ(ParseXspf(QByteArray("<track>").repeated(mebibyte / 7)), QStringList{});
    // Entity a is 10 letters and each of the eight after it repeats the one before ten times, so i
    // would expand to 10^9 letters from a few hundred bytes.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE playlist [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
        "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>"
        "<playlist><trackList><track><location>http://x/&i;</location></track></trackList></playlist>";
    EXPECT_EQ(ParseXspf(laughs), QStringList{});
}
