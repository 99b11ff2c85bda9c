/*
 * Runs the start-up download against nginx and checks both ends of it: what the server logged, and
 * what arrives in the copy on disk, the list and the texts shown. Each test publishes a file with
 * a chosen modification time, starts the radio several times with the same copy path, and picks
 * out requests by their number over the server's life. The starts build on one another: the time
 * kept on the copy is expected back in the next request's If-Modified-Since.
 */
#include "directory/DownloadTestSupport.h"
#include "directory/Nginx.h"
#include "window/EffectLabel.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// The download against a real web server, nginx as a directory server would
// run it: static files, Last-Modified, gzip where the site turns it on.

namespace {

// Whole seconds in UTC, because HTTP dates carry nothing finer and the tests compare the times for
// equality.
const QDateTime kPublished(QDate(2026, 3, 2), QTime(9, 15, 0), Qt::UTC);
const QByteArray kChangedFile = "[INFO]\r\nVerzija=v1.1\r\nInfo=Promjena\r\n"
                                "[SRB]\r\nRadio Cetiri=http://127.0.0.1:9/cetiri\r\n";

// The n-th request nginx served (from 1), waiting briefly for its log line;
// status 0 when there is none.
TNginx::TRequest Request(const TNginx& nginx, int n) { return nginx.Requests(n).value(n - 1); }

class AgainstNginx : public ::testing::Test {
protected:
    // Each start gets a new transfer object; the path of the copy is what the starts share.
    TStartedRadio Start(const TNginx& nginx)
    {
        return StartRadio(std::make_unique<TNetworkTransfer>(ShortLimits()), nginx.Url(), copy);
    }
    // The time is set last, since writing the file would move it to now.
    void Publish(const QByteArray& file, const QDateTime& time)
    {
        WriteBytes(served, file);
        SetModified(served, time);
    }

    QTemporaryDir site;
    QTemporaryDir local;
    // Members are initialised in order of declaration, so both folders must stand above the paths
    // built from them.
    const QString served = site.filePath(QStringLiteral("lista.txt"));
    const QString copy = local.filePath(QStringLiteral("lista.dat"));
};

} // namespace

TEST_F(AgainstNginx, ASecondStartCostsOneNotModifiedAndAChangeIsFetched)
{
    Publish(kServerFile, kPublished);
    const TNginx nginx(site.path(), false);
    ASSERT_TRUE(nginx.Started()) << nginx.ErrorLog().toStdString();

    {
        const TStartedRadio first = Start(nginx);
        EXPECT_EQ(Request(nginx, 1).status, 200);
        EXPECT_TRUE(Request(nginx, 1).ifModifiedSince.isEmpty());
        EXPECT_EQ(ReadBytes(copy), kServerFile);
        EXPECT_EQ(Modified(copy), kPublished);
        EXPECT_EQ(first.ListCaptions(), kServerStations);
    }
    {
        // Exactly as after the download: the same copy, list, news and notices.
        const TStartedRadio second = Start(nginx);
        const TNginx::TRequest request = Request(nginx, 2);
        EXPECT_EQ(request.status, 304);
        EXPECT_EQ(request.ifModifiedSince, QStringLiteral("Mon, 02 Mar 2026 09:15:00 GMT"));
        // Waiting for two lines and finding exactly two shows that the second start had logged no
        // further request by then.
        EXPECT_EQ(nginx.Requests(2).size(), 2);
        std::printf("[ figure ] second start: %lld bytes sent by nginx, %lld received\n",
                    static_cast<long long>(request.sent), static_cast<long long>(request.received));
        EXPECT_EQ(ReadBytes(copy), kServerFile);
        EXPECT_EQ(Modified(copy), kPublished);
        EXPECT_EQ(FolderEntries(local.path()), QStringList{QStringLiteral("lista.dat")});
        EXPECT_EQ(second.ListCaptions(), kServerStations);
        EXPECT_EQ(second.radio->Novosti->text(), QStringLiteral("Nove vijesti"));
        EXPECT_EQ(second.radio->Status->text(), QStringLiteral("Status: Lista uspjesno ucitana.."));
        EXPECT_TRUE(second.boxes->shown.isEmpty());
    }
    {
        Publish(kChangedFile, kPublished.addSecs(3600));
        const TStartedRadio third = Start(nginx);
        EXPECT_EQ(Request(nginx, 3).status, 200);
        // The 304 left the copy's time alone, so the third start still asks with 09:15 although
        // the file is now stamped 10:15.
        EXPECT_EQ(Request(nginx, 3).ifModifiedSince, QStringLiteral("Mon, 02 Mar 2026 09:15:00 GMT"));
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

    const TStartedRadio startup = Start(nginx);
    const TNginx::TRequest request = Request(nginx, 1);
    EXPECT_EQ(request.status, 200);
    EXPECT_EQ(request.contentEncoding, QStringLiteral("gzip"));
    // The logged size includes the headers, so the whole answer must stay below a quarter of the
    // plain file.
    EXPECT_LT(request.sent, file.size() / 4);
    EXPECT_EQ(ReadBytes(copy), file);
    EXPECT_EQ(Modified(copy), kPublished);
    EXPECT_EQ(startup.ListRows(), 2000);

    // Compressed or not, the next start asks with the file's time.
    const TStartedRadio again = Start(nginx);
    EXPECT_EQ(Request(nginx, 2).status, 304);
    EXPECT_EQ(ReadBytes(copy), file);
    EXPECT_EQ(again.ListRows(), 2000);
}
