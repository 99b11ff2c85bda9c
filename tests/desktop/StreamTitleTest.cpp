// The real player against icecast: a title set through the server's admin
// interface reaches the desktop's media controls and the status line's
// tooltip, decoded whether the server sends UTF-8 or Windows-1250 bytes.
#include "window/EffectLabel.h"
#include "support/Fakes.h"
#include "support/ListRows.h"
#include "Main.h"
#include "desktop/MprisService.h"
#include "Program.h"
#include "features/PublishOnDesktop.h"
#include "features/WindowFeatures.h"
#include "desktop/PrivateBus.h"
#include "support/TestStreams.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// streams.py's admin account.
const QByteArray kAdmin = "admin:kavora-admin";

// Sets the mount's title to exactly these bytes, as a station's source
// software in the region's code page would.
bool SetTitle(const TTestStreams& streams, const QByteArray& titleBytes)
{
    // Percent-encoding the raw bytes and using fromEncoded carries them to the server unchanged:
    // the byte C8 travels as %C8. Passing the title through a QString would turn it into UTF-8 and
    // lose the Windows-1250 case.
    const QUrl url = QUrl::fromEncoded(streams.Url(QStringLiteral("/admin/metadata")).toLatin1()
                                       + "?mount=/tone.mp3&mode=updinfo&song=" + titleBytes.toPercentEncoding());
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Basic " + kAdmin.toBase64());
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(request);
    SpinUntil([&] { return reply->isFinished(); }, 5000);
    // A timeout, a network or HTTP error, and a reply whose text lacks the word "successful" all
    // give false, so callers can stop before waiting for a title that was not set.
    const bool done =
        reply->isFinished() && reply->error() == QNetworkReply::NoError && reply->readAll().contains("successful");
    // Deleted by hand while its manager, a local declared before it, is still alive.
    delete reply;
    return done;
}

QString ShownToolTip(const QString& toolTip)
{
    // The tooltip is read as rich text, the way it is shown. An escaped &lt;i&gt; comes back as
    // the visible <i>, while an unescaped tag would vanish from the result, so comparing with the
    // title also checks the escaping.
    QTextDocument shown;
    shown.setHtml(toolTip);
    return shown.toPlainText();
}

// The window over `directory` (its local copy and what the server sends),
// playing through the program's own player, its sound to nowhere at its own
// pace: titles are timed with the audio.
std::unique_ptr<TRadio> RadioWithTheRealPlayer(const QByteArray& directory, const QTemporaryDir& dir, TFakes& fakes)
{
    // Both variables are set before the player is made, so that they are in place when it chooses
    // its audio output.
    qputenv("KAVORA_MPV_AO_FILE", QByteArray());
    qputenv("KAVORA_MPV_AO", "null");
    QFile copy(dir.filePath(QStringLiteral("lista.dat")));
    // Null tells the caller that the local copy could not be written; the tests assert on it
    // before using the window.
    if (!copy.open(QIODevice::WriteOnly))
        return nullptr;
    copy.write(directory);
    // Closing flushes the copy to disk before the window starts and reads it.
    copy.close();
    TRadioPlatform platform = FakePlatform(copy.fileName(), fakes);
    // Only the player is the program's own; the rest of the platform stays fake.
    platform.MakePlayer = RealPlatform().MakePlayer;
    // The server's answer equals the local copy, so an update does not change the rows the test
    // relies on. The bytes are captured by value because the answer may be asked for after this
    // function has returned.
    fakes.transfer->answer = [directory](const QString&, QIODevice& sink) {
        sink.write(directory);
        TTransferOutcome done;
        done.complete = true;
        done.httpStatus = 200;
        return done;
    };
    return StartedRadio(std::move(platform));
}

TEST(StreamTitle, TheServersTitleReachesTheDesktopInEitherEncoding)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    TPrivateBus bus;
    ASSERT_TRUE(bus.Started());

    QTemporaryDir dir;
    const QByteArray directory = "[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nRadio Ton="
        + streams.Url(QStringLiteral("/tone.mp3")).toLatin1() + "\r\n";
    TFakes fakes;
    const auto radioStarted = RadioWithTheRealPlayer(directory, dir, fakes);
    ASSERT_TRUE(radioStarted);
    TRadio& radio = *radioStarted;
    const auto features = StartWindowFeatures(radio);
    const auto mpris = PublishOnDesktop(radio, features->Volume(), bus.Connect(QStringLiteral("program")));
    ASSERT_TRUE(mpris);
    // The one station line gives one row: the [INFO] section, its version and the [Kavora] heading
    // add none, so row 0 is the station.
    ASSERT_EQ(RowCount(*radio.Lista), 1);
    MakeCurrent(*radio.Lista, 0);

    const QStringList title{QStringLiteral("-p"), QStringLiteral("kavoraradio"), QStringLiteral("metadata"),
                            QStringLiteral("title")};
    // The title is set before playback starts, so it has to arrive with the stream's beginning and
    // not as a later change.
    ASSERT_TRUE(SetTitle(streams, "Prvi naslov"));
    ASSERT_EQ(Playerctl(bus, {QStringLiteral("-p"), QStringLiteral("kavoraradio"), QStringLiteral("play")}).exitCode,
              0);
    ASSERT_TRUE(SpinUntil([&] { return radio.FRadio->Status().state == TPlayState::Playing; }, 15000))
        << "state " << int(radio.FRadio->Status().state) << ", status line " << radio.Status->text().toStdString();
    // Each try runs playerctl anew, and its question is answered by this process while the client
    // runs.
    EXPECT_TRUE(SpinUntil([&] { return Playerctl(bus, title).out.trimmed() == QStringLiteral("Prvi naslov"); }, 15000));

    // The second title is not valid UTF-8: C8 opens a two-byte sequence, but the letter a follows.
    // It has to be read as Windows-1250, where C8 is U+010C and 96 the dash U+2013. Its <i> tags
    // are part of the title and must stay visible as text. The literals are split because a hex
    // escape swallows the hex digits after it: \x91 followed by e would be read as \x91e.
    const struct {
        const char* name;
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"UTF-8",
         "\xC4\x90or\xC4\x91"
         "e Bala\xC5\xA1"
         "evi\xC4\x87 \xE2\x80\x93 \xC5\xBDuta ku\xC4\x87"
         "a",
         QStringLiteral("\u0110or\u0111e Bala\u0161evi\u0107 \u2013 \u017Duta ku\u0107a")},
        {"Windows-1250",
         "\xC8"
         "a\xE8"
         "ak \x96 \x8A"
         "abac <i>\x9E"
         "ivo</i>",
         QStringLiteral("\u010Ca\u010Dak \u2013 \u0160abac <i>\u017Eivo</i>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetTitle(streams, c.bytes));
        QString seen;
        // The previous title stays until the new one arrives, so a differing answer only means
        // trying again; `seen` keeps the last one for the message.
        EXPECT_TRUE(SpinUntil([&] { return (seen = Playerctl(bus, title).out.trimmed()) == c.shown; }, 15000))
            << "playerctl read " << seen.toStdString();
        // Read without a further wait: once playerctl sees the title, the tooltip must have it
        // too, with the volume on a line of its own below.
        EXPECT_EQ(ShownToolTip(radio.Status->toolTip()), c.shown + QStringLiteral("\nJacina zvuka: 50%"));
        const TClientRun metadata =
            Playerctl(bus, {QStringLiteral("-p"), QStringLiteral("kavoraradio"), QStringLiteral("metadata")});
        // The title must not displace the station's name, which stays in the metadata next to it.
        EXPECT_TRUE(metadata.out.contains(QStringLiteral("Radio Ton"))) << metadata.out.toStdString();
    }

    ASSERT_EQ(Playerctl(bus, {QStringLiteral("-p"), QStringLiteral("kavoraradio"), QStringLiteral("stop")}).exitCode,
              0);
    EXPECT_TRUE(SpinUntil([&] { return radio.FRadio->Status().state == TPlayState::Stopped; }, 5000));
    radio.close();
}

} // namespace

namespace {

// Chained Ogg stations as the desktop sees them: each link's own title,
// never the links' piled up, and a link with a 100 000-byte comment leaving
// the titles after it.
TEST(StreamTitle, EachChainedLinkReachesTheDesktopWithItsOwnTitle)
{
    TTestStreams streams(
        {QStringLiteral("/opus.ogg=opustitles:440,660,880:2"), QStringLiteral("/big.ogg=bigcomment:440,660,880:2")});
    ASSERT_TRUE(streams.Ready());
    TPrivateBus bus;
    ASSERT_TRUE(bus.Started());
    QTemporaryDir dir;
    const QByteArray directory =
        "[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nRadio Opus=" + streams.Url(QStringLiteral("/opus.ogg")).toLatin1()
        + "\r\nRadio Komentar=" + streams.Url(QStringLiteral("/big.ogg")).toLatin1() + "\r\n";
    TFakes fakes;
    const auto radioStarted = RadioWithTheRealPlayer(directory, dir, fakes);
    ASSERT_TRUE(radioStarted);
    TRadio& radio = *radioStarted;
    const auto features = StartWindowFeatures(radio);
    const auto mpris = PublishOnDesktop(radio, features->Volume(), bus.Connect(QStringLiteral("program")));
    ASSERT_TRUE(mpris);
    ASSERT_EQ(RowCount(*radio.Lista), 2);

    // Both stations are expected to go through the same three titles, so one list serves both
    // rows.
    const QStringList links{QStringLiteral("Artist 1 - Song 1"), QStringLiteral("Artist 2 - Song 2"),
                            QStringLiteral("Artist 3 - Song 3")};
    const QStringList title{QStringLiteral("-p"), QStringLiteral("kavoraradio"), QStringLiteral("metadata"),
                            QStringLiteral("title")};
    // Nothing is stopped between the rows: the second round switches station while the first is
    // still playing.
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(CaptionAt(*radio.Lista, row).toStdString());
        MakeCurrent(*radio.Lista, row);
        ASSERT_EQ(
            Playerctl(bus, {QStringLiteral("-p"), QStringLiteral("kavoraradio"), QStringLiteral("play")}).exitCode, 0);
        // Every link's title in a round of three links and a little more.
        QStringList seen;
        // The result is not checked here; the loops below name the titles that were wrong or
        // missing, which says more than a timeout would.
        SpinUntil(
            [&] {
                // Only changes are noted and empty answers skipped: reading title 1 twice, then
                // nothing, then title 2 leaves two entries.
                const QString now = Playerctl(bus, title).out.trimmed();
                if (!now.isEmpty() && (seen.isEmpty() || seen.last() != now))
                    seen << now;
                return std::all_of(links.begin(), links.end(), [&](const QString& t) { return seen.contains(t); });
            },
            20000);
        // The station's name may show before the first title comes.
        seen.removeAll(CaptionAt(*radio.Lista, row));
        // A title must equal one link's exactly, so two titles joined together would fail here.
        // The next loop checks the other direction, that no link was passed over.
        for (const QString& t : seen)
            EXPECT_TRUE(links.contains(t)) << "shown: " << t.toStdString();
        for (const QString& t : links)
            EXPECT_TRUE(seen.contains(t))
                << "never shown: " << t.toStdString() << "; seen " << seen.join(u'|').toStdString();
    }
    radio.close();
}

} // namespace
