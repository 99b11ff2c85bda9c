/*
 * Runs a TPlaylistResolver against a local HTTP server and judges the one answer, an address or a
 * failure, that it signals. A test writes playlists into a temporary directory that the server
 * serves; paths with a leading underscore, such as _stream or _never, have no file behind that
 * name and ask the server for a certain behaviour. Resolve starts a lookup on a fresh resolver,
 * while Run takes the caller's, so that tests of Next and Cancel keep its state between runs. Both
 * spin an event loop and gather the signals in a TAnswers, which ExpectResolved and ExpectFailed
 * then check.
 */
#include "playlists/PlaylistResolver.h"
#include "support/QtPrinting.h"
#include "support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Keeps every answer rather than the last one, so that a second or contradictory signal shows up
// as a Count other than 1.
struct TAnswers {
    QStringList resolved;
    QStringList failed;
    // Stays 0 when nothing was answered, so an upper bound on it proves something only beside a
    // check of Count.
    qint64 milliseconds = 0; // from Resolve to the first answer
    int Count() const { return int(resolved.size() + failed.size()); }
};

class PlaylistResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory comes first because the server is built on its path. A failed ASSERT in
        // SetUp also keeps the test body from running.
        ASSERT_TRUE(root_.isValid());
        server_ = std::make_unique<THttpTestServer>(root_.path());
        ASSERT_TRUE(server_->Started());
    }

    QString Url(const QString& path) const { return server_->Url(path); }

    // Writes a file the server then serves; "%URL%" becomes the server's
    // base address, so a playlist can point back at the server.
    void Write(const QString& name, QByteArray bytes)
    {
        // Playlists write "%URL%_stream" with no slash between, so the base address has to end in
        // one.
        bytes.replace("%URL%", Url({}).toUtf8());
        const QString path = root_.filePath(name);
        // Names may hold a directory, as "sub/list.m3u" does, and QFile does not create missing
        // ones.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed open returns from Write alone: the failure is recorded, but the calling test
        // carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Resolves and runs the event loop until the answer, then a little
    // longer so that a second answer would be seen.
    TAnswers Resolve(const QString& address, int waitMs = 5000, TResolverTimes times = {})
    {
        // A new resolver for each call, so no case sees addresses or entries left over from the
        // one before.
        TPlaylistResolver resolver(times);
        return Run(
            resolver, [&] { resolver.Resolve(address); }, waitMs);
    }

    // waitMs limits the whole run, counted from just before start, and afterMs is how long to
    // listen on after the first answer; whichever ends first quits the loop. With 5000 and 300, an
    // answer at 4900 ms gets only 100 ms of listening. If nothing answers, the result comes back
    // empty, which is what the Cancel tests look for.
    static TAnswers Run(TPlaylistResolver& resolver, const std::function<void()>& start, int waitMs, int afterMs = 300)
    {
        TAnswers answers;
        QEventLoop loop;
        QElapsedTimer clock;
        auto answered = [&] {
            // Only the first answer sets the time and starts the closing timer; later ones are
            // just added to the lists.
            if (answers.Count() == 1) {
                answers.milliseconds = clock.elapsed();
                QTimer::singleShot(afterMs, &loop, &QEventLoop::quit);
            }
        };
        // The loop is the context object, so these connections end with it. A resolver that is run
        // again then cannot call a lambda whose captured locals are gone.
        QObject::connect(&resolver, &TPlaylistResolver::Resolved, &loop, [&](const QString& a) {
            answers.resolved << a;
            answered();
        });
        QObject::connect(&resolver, &TPlaylistResolver::Failed, &loop, [&](const QString& r) {
            answers.failed << r;
            answered();
        });
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        clock.start();
        start();
        // The loop has not run yet, so an answer counted here was signalled during start itself. A
        // caller must be able to rely on answers coming later, from the event loop.
        if (answers.Count() > 0)
            ADD_FAILURE() << "answered from inside Resolve";
        loop.exec();
        return answers;
    }

    // Declared before the server, so it is destroyed after it: the server is gone before its
    // directory is removed.
    QTemporaryDir root_;
    std::unique_ptr<THttpTestServer> server_;
};

void ExpectResolved(const TAnswers& answers, const QString& address)
{
    // The failure texts are printed because an unexpected failure leaves the resolved list empty,
    // which explains nothing.
    EXPECT_EQ(answers.Count(), 1) << answers.failed.join(", ").toStdString();
    EXPECT_EQ(answers.resolved, QStringList{address}) << answers.failed.join(", ").toStdString();
}

void ExpectFailed(const TAnswers& answers)
{
    // Checked apart from the failed list, as one failure together with one resolved address would
    // pass the second check alone. The reason's wording is left open.
    EXPECT_EQ(answers.Count(), 1);
    EXPECT_EQ(answers.failed.size(), 1) << answers.resolved.join(", ").toStdString();
}

} // namespace

// In list.pls, File3 stands first in the text, yet File2 is expected: entries go by their number,
// and File1 is a local file, so it is skipped.
TEST_F(PlaylistResolverTest, EachKindResolvesToItsFirstPlayableEntry)
{
    // Each playlist starts with entries that must be passed over.
    Write("list.pls",
          "[playlist]\nNumberOfEntries=3\nFile3=mms://127.0.0.1/third\nFile1=file:///etc/passwd\n"
          "File2=_stream/audio/mpeg\n");
    // The third line has no scheme and is completed from the playlist's own address, which gives
    // the server's _stream/audio/aacp. The mms line is playable too, but comes too late.
    Write("plain.m3u", "C:\\Music\\local.mp3\n/nowhere/local.mp3\n_stream/audio/aacp\nmms://127.0.0.1/later\n");
    Write("ext.txt",
          "#EXTM3U\n#EXTINF:-1,Radio\ndata:audio/mpeg;base64,AAAA\n#EXTINF:-1,Radio\nrtsp://127.0.0.1/live\n");
    Write("list.asx",
          "<ASX version=\"3.0\"><Entry><Ref href=\"file:///dev/zero\"/><Ref href=\"mms://127.0.0.1/asx\"/>"
          "</Entry></ASX>");
    // Ref1 wins although Ref2 is written above it, as with the numbers in a PLS.
    Write("ref.asf", "[Reference]\r\nRef2=mms://127.0.0.1/second\r\nRef1=%URL%_stream/video/x-ms-asf\r\n");
    Write("list.xspf",
          "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
          "<track><location>av://lavfi:sine</location><location>%URL%_stream/none</location></track>"
          "</trackList></playlist>");
    Write("abs.pls", "[playlist]\nFile1=%URL%_stream/audio/mpeg\n");
    // Asked for as _redirect/2/sub/list.m3u, so the base matters: the final address gives
    // sub/stream.mp3, the one first asked for would give _redirect/2/sub/stream.mp3.
    Write("sub/list.m3u", "stream.mp3\n");
    // This file has to exist, since an http entry that cannot be fetched counts as dead and is
    // passed over.
    Write("sub/stream.mp3", QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(4000, '\0'));

    const struct {
        const char* name;
        QString address;
        QString expected;
    } cases[] = {
        {"PLS by type", Url("list.pls"), Url("_stream/audio/mpeg")},
        {"plain M3U by type", Url("plain.m3u"), Url("_stream/audio/aacp")},
        {"extended M3U as text/plain", Url("_typed/text/plain/ext.txt"), "rtsp://127.0.0.1/live"},
        {"ASX under the ASF type", Url("_typed/video/x-ms-asf/list.asx"), "mms://127.0.0.1/asx"},
        {"ASF reference, its http entry kept as given", Url("_typed/video/x-ms-asf/ref.asf"),
         Url("_stream/video/x-ms-asf")},
        {"XSPF by type", Url("list.xspf"), Url("_stream/none")},
        {"relative to where a redirect ended", Url("_redirect/2/sub/list.m3u"), Url("sub/stream.mp3")},
        {"a playlist read to its end without a length", Url("_nolength/abs.pls"), Url("_stream/audio/mpeg")},
        {"fetched as Kavora", Url("_agent/Kavora/abs.pls"), Url("_stream/audio/mpeg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectResolved(Resolve(c.address), c.expected);
    }
}

TEST_F(PlaylistResolverTest, StreamsResolveToThemselvesWithoutBeingRead)
{
    // The EXT-X lines make this a stream for the player to handle. seg1.aac is not written, so
    // treating the file as a list of entries would not give the expected address.
    Write("live.m3u8", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg1.aac\n");
    Write("page.html", "<html><body>Radio</body></html>");
    // The endless streams would never end: answering at all shows that the
    // resolver stopped reading once it knew.
    const QString cases[] = {
        Url("_stream/audio/mpeg"),
        Url("_stream/none"),
        Url("_stream/application/octet-stream"),
        Url("_stream/video/x-ms-asf"),
        Url("_redirect/1/_stream/audio/ogg"),
        Url("_icy"),
        Url("live.m3u8"),
        Url("page.html"),
        "mms://127.0.0.1/live",
        "rtsp://127.0.0.1:554/live",
    };
    for (const QString& address : cases) {
        SCOPED_TRACE(address.toStdString());
        const TAnswers answers = Resolve(address);
        // The expected answer is the address as asked for, even for the redirected stream: where
        // the redirect led is not reported.
        ExpectResolved(answers, address);
        EXPECT_LT(answers.milliseconds, 2000);
    }
}

TEST_F(PlaylistResolverTest, NestsThreeLevelsDeepButNotFour)
{
    // Levels count the playlists, not the stream at the end. From two.m3u the chain is two.m3u,
    // three.asx, three.xspf, which makes three; starting at one.pls adds a fourth.
    Write("one.pls", "[playlist]\nFile1=two.m3u\n");
    Write("two.m3u", "#EXTM3U\nthree.asx\n");
    Write("three.asx", "<asx><entryref href=\"three.xspf\"/></asx>");
    Write("three.xspf",
          "<playlist><trackList><track><location>mms://127.0.0.1/deep</location></track></trackList></playlist>");
    ExpectResolved(Resolve(Url("two.m3u")), "mms://127.0.0.1/deep"); // 3 levels
    ExpectFailed(Resolve(Url("one.pls")));                           // 4 levels

    // A branch too deep is passed over for the next entry.
    Write("branches.pls", "[playlist]\nFile1=two.m3u\nFile2=three.xspf\n");
    // Through File1, three.xspf would be the fourth level; through File2 it is the second, so the
    // same playlist is now within the limit.
    ExpectResolved(Resolve(Url("branches.pls")), "mms://127.0.0.1/deep");

    Write("loop.m3u", "loop.m3u\n");
    ExpectFailed(Resolve(Url("loop.m3u")));
}

TEST_F(PlaylistResolverTest, FetchesNoAddressTwiceForOneResolve)
{
    // All three entries lead back to self.pls: a fragment is not part of what is requested, and
    // "./" disappears when the address is completed.
    Write("self.pls", "[playlist]\nFile1=self.pls\nFile2=self.pls#again\nFile3=./self.pls\n");
    Write("a.m3u", "b.m3u\n");
    // From a.m3u the path goes to b.m3u, whose first two lines are both fetched already; they are
    // skipped and the third line answers.
    Write("b.m3u", "a.m3u\nb.m3u\nmms://127.0.0.1/after-the-loop\n");
    // Named twice, the second time as the backup of a dead first.
    Write("backup.m3u", "dead.pls\ndead.pls\nmms://127.0.0.1/backup\n");
    Write("dead.pls", "[playlist]\nFile1=_status/503\n");
    ExpectFailed(Resolve(Url("self.pls")));
    ExpectResolved(Resolve(Url("a.m3u")), "mms://127.0.0.1/after-the-loop");
    ExpectResolved(Resolve(Url("backup.m3u")), "mms://127.0.0.1/backup");
    const struct {
        const char* path;
        int requests;
    } cases[] = {{"self.pls", 1}, {"a.m3u", 1}, {"b.m3u", 1}, {"dead.pls", 1}};
    // The counts cover all three resolves together. That works because no playlist in the table is
    // used by more than one of them.
    for (const auto& c : cases)
        EXPECT_EQ(server_->RequestsFor(QString::fromLatin1(c.path)), c.requests) << c.path;
}

TEST_F(PlaylistResolverTest, PlaylistsAreCappedAtOneMebibyte)
{
    // The leading line break ends the padding, which would otherwise swallow the address into its
    // comment line.
    const QByteArray entry = "\nmms://127.0.0.1/after-padding\n";
    const auto padded = [&](qsizetype total) {
        QByteArray body = "#EXTM3U\n#";
        // The head takes 9 bytes and the entry 31, so a total of 1,048,576 needs 1,048,536 padding
        // bytes. With the entry at the very end, fits.m3u resolves only if it is read to its last
        // byte.
        body += QByteArray(total - body.size() - entry.size(), 'x');
        return body + entry;
    };
    Write("fits.m3u", padded(1024 * 1024));
    Write("over.m3u", padded(1024 * 1024 + 1));
    ExpectResolved(Resolve(Url("fits.m3u")), "mms://127.0.0.1/after-padding");
    ExpectFailed(Resolve(Url("over.m3u")));           // refused by its announced length
    ExpectFailed(Resolve(Url("_nolength/over.m3u"))); // refused while reading
}

TEST_F(PlaylistResolverTest, FailsWhenNothingPlayable)
{
    Write("local.m3u",
          "/home/listener/music.mp3\nC:\\Radio\\local.mp3\n..\\..\\secret.mp3\nfile:///etc/passwd\n"
          "data:audio/mpeg;base64,AAAA\nav://lavfi:sine\n");
    Write("empty.pls", "[playlist]\nNumberOfEntries=0\n");
    // Both entries are network addresses and so worth trying, but one file does not exist and the
    // other answers with an error, which leaves nothing.
    Write("dead.pls", "[playlist]\nFile1=missing.mp3\nFile2=_status/500\n");
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(kRefusingPort);

    const QString cases[] = {
        Url("local.m3u"),
        Url("empty.pls"),
        Url("dead.pls"),
        Url("missing.pls"),
        Url("_status/404"),
        Url("_loop"),
        Url("_away/file/localhost/etc/passwd"),
        refused,
        "file:///etc/passwd",
        "/etc/passwd",
        "data:audio/mpeg;base64,AAAA",
        "",
    };
    for (const QString& address : cases) {
        SCOPED_TRACE(address.toStdString());
        // Run also reports an answer given from inside Resolve, so even an address that needs no
        // fetch to be refused must fail through the event loop.
        ExpectFailed(Resolve(address));
    }
}

TEST_F(PlaylistResolverTest, TriesBackupEntriesButNotWithoutEnd)
{
    // deadThen(3) names dead1.mp3 to dead3.mp3, none of them written, and puts the working stream
    // in File4. Write fills in "%URL%" later.
    const auto deadThen = [](int dead) {
        QByteArray pls = "[playlist]\n";
        for (int n = 1; n <= dead; ++n)
            pls += "File" + QByteArray::number(n) + "=dead" + QByteArray::number(n) + ".mp3\n";
        return pls + "File" + QByteArray::number(dead + 1) + "=%URL%_stream/audio/mpeg\n";
    };
    Write("three-dead.pls", deadThen(3));
    Write("thirty-dead.pls", deadThen(30));
    ExpectResolved(Resolve(Url("three-dead.pls")), Url("_stream/audio/mpeg"));
    // The stream is entry 31 here and is not reached. The tests fix only that three dead entries
    // are tolerated and thirty are not, so the exact limit may move between those.
    ExpectFailed(Resolve(Url("thirty-dead.pls")));
}

TEST_F(PlaylistResolverTest, GivesUpOnServersThatNeverAnswer)
{
    EXPECT_EQ(TPlaylistResolver().Times().fetchMs, 10'000) << "each fetch, as a listener gets it";
    EXPECT_EQ(TPlaylistResolver().Times().totalMs, 30'000) << "the whole resolve, as a listener gets it";

    // The query makes the second entry a different address; a plain repeat would be skipped as
    // already fetched. With limits of 400 and 600 ms, the first entry gives up at 400, the second
    // would last until 800, and the total ends everything at 600, before File3 gets its turn.
    Write("two-silent.pls", "[playlist]\nFile1=_never\nFile2=_never?again\nFile3=_stream/audio/mpeg\n");
    struct Case {
        const char* what;
        QString address;
        TResolverTimes times;
        int fewestMs; // the limit that must have passed
    };
    const Case cases[] = {
        {"one address, after its own limit", Url("_never"), {300, 30'000}, 300},
        {"a playlist's silent entries, after the limit for the whole", Url("two-silent.pls"), {400, 600}, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The wait is longer than the 5,000 ms checked below, so a late answer is measured instead
        // of being cut off.
        const TAnswers answers = Resolve(c.address, 10'000, c.times);
        ExpectFailed(answers);
        EXPECT_GE(answers.milliseconds, c.fewestMs);
        EXPECT_LT(answers.milliseconds, 5'000) << "far below the default limits";
    }
}

TEST_F(PlaylistResolverTest, NextGoesOnAfterTheEntryThatDidNotPlay)
{
    Write("three.asx",
          "<asx><entry><ref href=\"mms://127.0.0.1:1/first\"/><ref href=\"rtsp://127.0.0.1:1/second\"/>"
          "</entry><entry><ref href=\"%URL%_stream/audio/mpeg\"/></entry></asx>");
    // One resolver for all the runs, because Next continues from the entries that the last Resolve
    // left in it. The order of the runs therefore matters.
    TPlaylistResolver resolver;
    ExpectResolved(Run(
                       resolver, [&] { resolver.Resolve(Url("three.asx")); }, 5000),
                   "mms://127.0.0.1:1/first");
    // An mms or rtsp address is answered without proof that it plays. The caller finds that out
    // and asks for the next, which runs through the refs of one entry before moving to the next
    // entry.
    ExpectResolved(Run(
                       resolver, [&] { resolver.Next(); }, 5000),
                   "rtsp://127.0.0.1:1/second");
    ExpectResolved(Run(
                       resolver, [&] { resolver.Next(); }, 5000),
                   Url("_stream/audio/mpeg"));
    // Running out of entries is reported as a failure, not met with silence, so a caller waiting
    // after Next gets an answer.
    ExpectFailed(Run(
        resolver, [&] { resolver.Next(); }, 5000));

    // A stream resolves to itself, with nothing after it.
    ExpectResolved(Run(
                       resolver, [&] { resolver.Resolve(Url("_stream/audio/mpeg")); }, 5000),
                   Url("_stream/audio/mpeg"));
    ExpectFailed(Run(
        resolver, [&] { resolver.Next(); }, 5000));
}

TEST_F(PlaylistResolverTest, CancelAndANewResolveSilenceTheOldOne)
{
    // A fetch left to itself fails within 300 ms: a wait past that shows it was silenced.
    TPlaylistResolver resolver({300, 30'000});
    // Cancelled while fetching, and while an answer is already on its way.
    EXPECT_EQ(Run(
                  resolver,
                  [&] {
                      resolver.Resolve(Url("_never"));
                      // 100 ms falls inside the 300 ms fetch limit, so the request is still open
                      // when Cancel comes, and the run listens on until 1000 ms.
                      QTimer::singleShot(100, &resolver, [&] { resolver.Cancel(); });
                  },
                  1000)
                  .Count(),
              0);
    EXPECT_EQ(Run(
                  resolver,
                  [&] {
                      // No fetch is needed for this address, so there is no request to abort:
                      // Cancel has to hold back the answer itself.
                      resolver.Resolve("mms://127.0.0.1/x");
                      resolver.Cancel();
                  },
                  1000)
                  .Count(),
              0);
    EXPECT_EQ(Run(
                  resolver,
                  [&] {
                      resolver.Resolve(Url("_stream/audio/mpeg"));
                      resolver.Cancel();
                  },
                  1500)
                  .Count(),
              0);

    // Only the last of several answers, and the resolver stays usable.
    const TAnswers answers = Run(
        resolver,
        [&] {
            // Left alone, the first would fail after 300 ms and the second would resolve as well.
            // Listening for 1000 ms after the first answer leaves time for both to show up as a
            // Count above 1.
            resolver.Resolve(Url("_never"));
            resolver.Resolve(Url("_stream/audio/mpeg"));
            resolver.Resolve("mms://127.0.0.1/last");
        },
        3000, 1000);
    ExpectResolved(answers, "mms://127.0.0.1/last");

    // Destroyed in the middle of a fetch.
    {
        TPlaylistResolver doomed;
        doomed.Resolve(Url("_drip/50/abs.pls"));
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ExpectResolved(Run(
                       resolver, [&] { resolver.Resolve(Url("_stream/none")); }, 3000),
                   Url("_stream/none"));
}
