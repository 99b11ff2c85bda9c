#include "playlists/PlaylistFormats.h"
#include "playlists/PlaylistSniffer.h"
#include "support/QtPrinting.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

std::string SniffedFormat(const QByteArray& contentType, const QByteArray& body, const QString& address)
{
    const TPlaylistSniff sniff = SniffPlaylist(contentType, body, true, QUrl(address));
    if (sniff.verdict != TSniffVerdict::Playlist)
        return "not a playlist";
    return sniff.format ? sniff.format->name : "a playlist of no format";
}

// A body that carries no sign of any format: only the Content-Type or the
// address can name one.
const QByteArray kUnmarkedText = "stream.mp3\n";
const QByteArray kNeutralType = "application/octet-stream";
const QString kNeutralAddress = QStringLiteral("http://h.example/get");

} // namespace

// Whatever sign of a row a response shows (the ending of its address, its
// Content-Type, its first bytes), the sniffer names that row.
TEST(PlaylistFormats, EachSignLeadsTheSnifferToItsFormat)
{
    for (const TPlaylistFormat& format : PlaylistFormats()) {
        SCOPED_TRACE(format.name);
        EXPECT_TRUE(format.parse);
        EXPECT_FALSE(format.extensions.isEmpty() && format.contentTypes.isEmpty() && format.textStart.isEmpty()
                     && format.xmlRoot.isEmpty())
            << "a format with no sign can never be found";
        for (const QString& extension : format.extensions) {
            SCOPED_TRACE(extension.toStdString());
            EXPECT_EQ(SniffedFormat("", kUnmarkedText, "http://h.example/dir/list." + extension), format.name);
            EXPECT_EQ(
                SniffedFormat(kNeutralType, kUnmarkedText, "http://h.example/LIST." + extension.toUpper() + "?a=b"),
                format.name);
        }
        for (const QByteArray& type : format.contentTypes) {
            SCOPED_TRACE(type.toStdString());
            EXPECT_EQ(SniffedFormat(type, kUnmarkedText, kNeutralAddress), format.name);
            EXPECT_EQ(SniffedFormat(type.toUpper() + "; charset=UTF-8", kUnmarkedText, kNeutralAddress), format.name);
        }
        if (!format.textStart.isEmpty()) {
            const QByteArray body = format.textStart + "\r\nhttp://a.example:8000/\r\n";
            EXPECT_EQ(SniffedFormat(kNeutralType, body, kNeutralAddress), format.name);
            EXPECT_EQ(SniffedFormat("", "\xEF\xBB\xBF \n" + body.toLower(), kNeutralAddress), format.name);
        }
        if (!format.xmlRoot.isEmpty()) {
            const QByteArray root = format.xmlRoot;
            EXPECT_EQ(SniffedFormat(kNeutralType,
                                    "<?xml version=\"1.0\"?>\n<" + root + " version=\"1\"></" + root + ">",
                                    kNeutralAddress),
                      format.name);
            EXPECT_EQ(SniffedFormat("text/xml", "<x:" + root.toUpper() + " xmlns:x=\"urn:x\"/>", kNeutralAddress),
                      format.name);
        }
    }
}

// The first row with a sign wins, and the sniffer compares lower case: a
// new row that repeats a sign, or spells one in capitals, would be found
// never or in place of another.
TEST(PlaylistFormats, EverySignNamesOneFormat)
{
    QSet<QString> extensions;
    QSet<QByteArray> contentTypes;
    QSet<QByteArray> xmlRoots;
    QList<QByteArray> textStarts;
    int plainAddressLists = 0;
    for (const TPlaylistFormat& format : PlaylistFormats()) {
        SCOPED_TRACE(format.name);
        for (const QString& extension : format.extensions) {
            EXPECT_EQ(extension, extension.toLower());
            EXPECT_FALSE(extension.startsWith(u'.'));
            EXPECT_FALSE(extensions.contains(extension)) << extension.toStdString();
            extensions << extension;
        }
        for (const QByteArray& type : format.contentTypes) {
            EXPECT_EQ(type.toStdString(), type.toLower().toStdString());
            EXPECT_FALSE(type.contains(';'));
            EXPECT_FALSE(contentTypes.contains(type)) << type.toStdString();
            contentTypes << type;
        }
        if (!format.xmlRoot.isEmpty()) {
            EXPECT_EQ(format.xmlRoot.toStdString(), format.xmlRoot.toLower().toStdString());
            EXPECT_FALSE(xmlRoots.contains(format.xmlRoot)) << format.xmlRoot.toStdString();
            xmlRoots << format.xmlRoot;
        }
        if (!format.textStart.isEmpty()) {
            for (const QByteArray& other : textStarts)
                EXPECT_FALSE(other.toLower().startsWith(format.textStart.toLower())
                             || format.textStart.toLower().startsWith(other.toLower()))
                    << format.textStart.toStdString() << " and " << other.toStdString();
            textStarts << format.textStart;
        }
        plainAddressLists += format.plainAddressList ? 1 : 0;
    }
    EXPECT_LE(plainAddressLists, 1);
}

// An address whose ending names a playlist format goes to the resolver at
// once (the engine reads none); every other address goes to the engine first.
TEST(PlaylistFormats, AddressesOfPlaylistsAreKnownByTheirEnding)
{
    const struct {
        const char* address;
        bool playlist;
    } cases[] = {
        {"http://h.example/live.asx", true},
        {"http://h.example/LIVE.ASX", true},
        {"  http://h.example/a.wax  ", true},
        {"http://h.example/a.wvx?session=1", true},
        {"http://h.example/a.xspf#start", true},
        {"mms://h.example/a.asx", true},
        {"http://h.example/a.pls", true},
        {"http://h.example/a.m3u", true},
        {"http://h.example/a.m3u8", true},
        {"http://h.example/a.ram", true},
        {"http://h.example/stream", false},
        {"http://h.example/asx", false},
        {"http://h.example/a.asx.mp3", false},
        {"http://h.example/get?file=a.asx", false},
        {"http://h.example/a.asf", false},
        {"http://h.example/a.rm", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(NamesPlaylistFormat(QString::fromLatin1(c.address)), c.playlist);
    }
    // The same rule, read from the table: every ending of a row.
    for (const TPlaylistFormat& format : PlaylistFormats())
        for (const QString& extension : format.extensions)
            EXPECT_TRUE(NamesPlaylistFormat("http://h.example/x." + extension))
                << format.name << " ." << extension.toStdString();
}
