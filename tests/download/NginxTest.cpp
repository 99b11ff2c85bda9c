/*
 * Runs the radio's whole start-up against a real nginx and follows the directory file from the
 * served folder to the local copy and the list. Each test publishes a file with a fixed
 * modification time, starts nginx on that folder and then starts the radio one or more times. What
 * went over the wire is judged from the requests nginx logged, and the outcome from the copy's
 * bytes, its time and the list. The copy carries the server's time from one start to the next, so
 * the order of the starts matters.
 */
#include "download/DownloadTestSupport.h"
#include "download/Nginx.h"
#include "EffectLabel.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// The download against a real web server, nginx as a directory server would
// run it: static files, Last-Modified, gzip where the site turns it on.

namespace {

// The time is in UTC and whole seconds, as HTTP dates have no smaller unit. It appears in requests
// as "Mon, 02 Mar 2026 09:15:00 GMT".
const QDateTime kPublished(QDate(2026, 3, 2), QTime(9, 15, 0), Qt::UTC);
const QByteArray kChangedFile = "[INFO]\r\nVerzija=v1.1\r\nInfo=Promjena\r\n"
                                "[SRB]\r\nRadio Cetiri=http://127.0.0.1:9/cetiri\r\n";

QByteArray ManyStations(int count)
{
    // The lines are much alike so that they compress well. The host repeats after 97 stations,
    // while the path stays unique: station 100 is on stream3 and plays live100.
    QByteArray file = "[INFO]\r\nVerzija=v1.1\r\nInfo=Vijesti\r\n[BiH]\r\n";
    for (int i = 0; i < count; ++i)
        file += "Radio " + QByteArray::number(i) + "=http://stream" + QByteArray::number(i % 97)
                + ".example.net:8000/live" + QByteArray::number(i) + ".mp3|128k\r\n";
    return file;
}

class AgainstNginx : public ::testing::Test {
protected:
    // Every start gets a new transfer but the same copy path, so the copy is the only thing one
    // start leaves for the next.
    TStartup Start(const TNginx& nginx)
    {
        return StartRadio(std::make_unique<TNetworkTransfer>(ShortLimits()), nginx.Url(), copy);
    }
    void Publish(const QByteArray& file, const QDateTime& time)
    {
        WriteBytes(served, file);
        // The time is set after the bytes, because writing the file would change it again.
        SetModified(served, time);
    }

    QTemporaryDir site;
    QTemporaryDir local;
    // The two paths are built from the folders above, which must therefore be declared first.
    const QString served = site.filePath(QStringLiteral("lista.txt"));
    const QString copy = local.filePath(QStringLiteral("lista.dat"));
};

} // namespace

TEST_F(AgainstNginx, ASecondStartCostsOneNotModifiedAndAChangeIsFetched)
{
    Publish(kServerFile, kPublished);
    // The second argument turns gzip on; here the file goes out as it is.
    const TNginx nginx(site.path(), false);
    ASSERT_TRUE(nginx.Started()) << nginx.ErrorLog().toStdString();

    {
        const TStartup first = Start(nginx);
        // The number passed is how many requests the log should hold by now. The list covers all
        // requests since nginx started, so the newest is the last one.
        const QList<TNginx::TRequest> requests = nginx.Requests(1);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].status, 200);
        // There is no copy yet and so no time to ask with; the request is unconditional and brings
        // the whole file.
        EXPECT_TRUE(requests[0].ifModifiedSince.isEmpty());
        EXPECT_EQ(ReadBytes(copy), kServerFile);
        // The copy takes the file's time on the server, not the time of the download. The next
        // start sends it as If-Modified-Since.
        EXPECT_EQ(Modified(copy), kPublished);
        EXPECT_EQ(first.ListCaptions(), kServerStations);
    }
    {
        // Exactly as after the download: the same copy, list, news and notices.
        const TStartup second = Start(nginx);
        const QList<TNginx::TRequest> requests = nginx.Requests(2);
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[1].status, 304);
        EXPECT_EQ(requests[1].ifModifiedSince, QStringLiteral("Mon, 02 Mar 2026 09:15:00 GMT"));
        // Printed for the reader of the test's output; no check depends on these sizes.
        std::printf("[ figure ] second start: %lld bytes sent by nginx, %lld received\n",
                    static_cast<long long>(requests[1].sent), static_cast<long long>(requests[1].received));
        EXPECT_EQ(ReadBytes(copy), kServerFile);
        EXPECT_EQ(Modified(copy), kPublished);
        EXPECT_EQ(FolderEntries(local.path()), QStringList{QStringLiteral("lista.dat")});
        EXPECT_EQ(second.ListCaptions(), kServerStations);
        EXPECT_EQ(second.radio->Novosti->text(), QStringLiteral("Nove vijesti"));
        EXPECT_EQ(second.radio->Status->text(), QStringLiteral("Status: Lista uspjesno ucitana.."));
        EXPECT_TRUE(second.boxes->shown.isEmpty());
    }
    {
        // The file is published one hour later, at 10:15, so the time the copy still carries is
        // now older than the server's.
        Publish(kChangedFile, kPublished.addSecs(3600));
        const TStartup third = Start(nginx);
        const QList<TNginx::TRequest> requests = nginx.Requests(3);
        ASSERT_EQ(requests.size(), 3);
        EXPECT_EQ(requests[2].status, 200);
        // The request still asks with the old time, and nginx answers with the new file because
        // its own is later.
        EXPECT_EQ(requests[2].ifModifiedSince, QStringLiteral("Mon, 02 Mar 2026 09:15:00 GMT"));
        EXPECT_EQ(ReadBytes(copy), kChangedFile);
        EXPECT_EQ(Modified(copy), kPublished.addSecs(3600));
        EXPECT_EQ(third.ListCaptions(), QStringList{QStringLiteral("Radio Cetiri")});
        EXPECT_EQ(third.radio->Novosti->text(), QStringLiteral("Promjena"));
    }
}

TEST_F(AgainstNginx, ACompressedFileIsStoredInflated)
{
    const QByteArray file = ManyStations(2000);
    Publish(file, kPublished);
    const TNginx nginx(site.path(), true);
    ASSERT_TRUE(nginx.Started()) << nginx.ErrorLog().toStdString();

    const TStartup startup = Start(nginx);
    const QList<TNginx::TRequest> requests = nginx.Requests(1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].status, 200);
    EXPECT_EQ(requests[0].contentEncoding, QStringLiteral("gzip"));
    // Less than a quarter of the file's size was sent, so the body really was compressed on the
    // way and inflated only by the receiver.
    EXPECT_LT(requests[0].sent, file.size() / 4);
    EXPECT_EQ(ReadBytes(copy), file);
    EXPECT_EQ(Modified(copy), kPublished);
    EXPECT_EQ(startup.ListRows(), 2000);

    // Compressed or not, the next start asks with the file's time.
    const TStartup again = Start(nginx);
    ASSERT_EQ(nginx.Requests(2).size(), 2);
    // The copy on disk is larger than what was sent, yet its time alone decides, and nginx answers
    // that nothing changed.
    EXPECT_EQ(nginx.Requests(2)[1].status, 304);
    EXPECT_EQ(ReadBytes(copy), file);
    EXPECT_EQ(again.ListRows(), 2000);
}
