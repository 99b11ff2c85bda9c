#include "directory/DownloadTestSupport.h"
#include "directory/DownloadToFile.h"
#include "directory/FetchDirectoryFile.h"
#include "Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

class DownloadToFileTest : public TServedDirectory {
protected:
    bool Download(const QString& path, const QString& to, TTransferLimits limits = ShortLimits())
    {
        TNetworkTransfer transfer(limits);
        return DownloadNow(transfer, server->Url(path), to);
    }
};

} // namespace

TEST(SectionHeaderScan, FindsAHeaderOfTheDirectorysOwnSectionsTheWayTheReaderNamesIt)
{
    struct Case {
        std::string_view text;
        bool found;
    };
    using namespace std::string_view_literals;
    const std::string paddedName = "[LINKS" + std::string(100, ' ') + "]\n";
    const Case cases[] = {
        {"[INFO]\r\nVerzija=v1.1\r\n", true},
        {"Verzija=v1.1\n  \t[BiH]  \n", true},
        {"\xEF\xBB\xBF[INFO]\n", true},
        {"\xEF\xBB[INFO]\n", false}, // a broken mark is text before the bracket
        {"x\r[srb] tail", true},     // A-Z without case, text after the "]", no final line end
        {"[ Kavora ]", true},
        {"[CG]\n[OSTALI]\n", true},
        {paddedName, true},          // blanks around the name are trimmed, however many
        {"[INFO\0 rest]\n"sv, true}, // a NUL cuts the name
        {"[INFO \0]\n"sv, false},    // ...after trimming: "INFO "
        {"[\0]\n"sv, false},
        {"[OSTALI]]\n", false}, // the name runs to the last "]": "OSTALI]"
        {"[INFO] x ]\n", false},
        {"[A] tail\n[Infos]\n[INF]\n", false}, // headers, but of no section of ours
        {"[no closing bracket\nkey=]\n", false},
        {"key=[INFO]\n", false},
        {"; [INFO]\n", false},
        // What error answers look like, each a header line by the reader's rules.
        {"[\"error\",\"no such file\"]", false},
        {"[2024-05-01 12:00:00] error: lista.txt not found\n", false},
        {"<!DOCTYPE html>\n<html><body>[INFO]</body></html>\n", false},
        {"", false},
        {"\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(HoldsDirectorySection(c.text), c.found);
        TSectionHeaderScan byteByByte; // blocks may split a line anywhere
        for (char byte : c.text)
            byteByByte.Feed(std::string_view(&byte, 1));
        EXPECT_EQ(byteByByte.Found(), c.found);
    }
}

namespace {

// Answers every GET with `body` (or 304 when `notModified`), noting the
// If-Modified-Since of each request.
class TAnsweringTransfer : public TTransfer {
public:
    QByteArray body = kServerFile;
    bool notModified = false;
    QDateTime lastModified;
    QList<QDateTime> asked;

    void Start(const QString&, const QDateTime& since, QIODevice& sink, TDone done) override
    {
        asked << since;
        TTransferOutcome outcome;
        outcome.complete = true;
        outcome.notModified = notModified;
        outcome.httpStatus = notModified ? 304 : 200;
        outcome.lastModified = lastModified;
        if (!notModified)
            sink.write(body);
        done(outcome);
    }
};

const QDateTime kServerTime = QDateTime(QDate(2026, 5, 1), QTime(12, 30, 15), Qt::UTC);
// A server whose clock is wrong, or one bad answer.
const QDateTime kFarFuture = QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);

// `seconds` from now, in whole seconds as an HTTP date is.
QDateTime FromNow(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + seconds, Qt::UTC);
}

} // namespace

TEST_F(DownloadToFileTest, AsksWhetherTheFileChangedOnlyWhenTheCopyIsAWholeCopyWithTheServersTime)
{
    enum class TKind { OwnFile, LinkToAFile, AnotherUsersFile };
    struct Case {
        const char* what;
        std::optional<QByteArray> copy; // none: no copy yet
        QDateTime time;
        QDateTime asked;
        TKind kind = TKind::OwnFile;
    };
    const Case cases[] = {
        {"no copy", std::nullopt, {}, {}},
        {"a copy with the server's time", kOldCopy, kServerTime, kServerTime},
        {"a copy with a time of its own (a plain write)", kOldCopy, kServerTime.addMSecs(250), {}},
        {"an error page kept by an older version", "<html><body>Error</body></html>", kServerTime, {}},
        {"an empty copy", QByteArray(), kServerTime, {}},
        // A time ahead of the clock would ask for changes after it: a server
        // that answers 304 when "not newer" would never send one.
        {"a copy with a time far ahead", kOldCopy, kFarFuture, {}},
        {"a copy with a time an hour ahead", kOldCopy, FromNow(3600), {}},
        {"a copy with a time a minute ahead (clocks a little apart)", kOldCopy, FromNow(60), FromNow(60)},
        // Kept on a 304, a copy is used as it stands: only our own file is.
        {"a link to a copy with the server's time", kOldCopy, kServerTime, {}, TKind::LinkToAFile},
        {"another user's copy with the server's time", kOldCopy, kServerTime, {}, TKind::AnotherUsersFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(copy);
        QTemporaryDir elsewhere;
        if (c.copy) {
            const QString file = c.kind == TKind::LinkToAFile ? elsewhere.filePath(QStringLiteral("lista.dat")) : copy;
            WriteBytes(file, *c.copy);
            SetModified(file, c.time);
            if (c.kind == TKind::LinkToAFile) {
                ASSERT_TRUE(QFile::link(file, copy));
            }
            const uid_t other = ::geteuid() == 65534 ? 65533 : 65534; // only root can give a file away
            if (c.kind == TKind::AnotherUsersFile && ::chown(QFile::encodeName(copy).constData(), other, other) != 0) {
                std::printf("[ skipped ] %s: cannot give a file to another user here\n", c.what);
                continue;
            }
        }
        TAnsweringTransfer transfer;
        EXPECT_TRUE(DownloadNow(transfer, QStringLiteral("http://127.0.0.1:9/lista.txt"), copy));
        ASSERT_EQ(transfer.asked.size(), 1);
        EXPECT_EQ(transfer.asked[0], c.asked);
    }
}

TEST_F(DownloadToFileTest, TheAnswerDecidesTheCopyAndItsTime)
{
    TAnsweringTransfer transfer;
    const QString url = QStringLiteral("http://127.0.0.1:9/lista.txt");

    // A new file with the server's time: the copy takes both, and the next
    // download asks with that time.
    WriteBytes(copy, kOldCopy);
    transfer.lastModified = kServerTime;
    EXPECT_TRUE(DownloadNow(transfer, url, copy));
    EXPECT_EQ(ReadBytes(copy), kServerFile);
    EXPECT_EQ(Modified(copy), kServerTime);

    // Not modified: the copy stays as it is, byte for byte and in time, and
    // that is a complete download.
    transfer.notModified = true;
    EXPECT_TRUE(DownloadNow(transfer, url, copy));
    EXPECT_EQ(transfer.asked.last(), kServerTime);
    EXPECT_EQ(ReadBytes(copy), kServerFile);
    EXPECT_EQ(Modified(copy), kServerTime);
    EXPECT_EQ(FolderEntries(local.path()), QStringList{QStringLiteral("lista.dat")});

    // A new file stamped ahead of the clock: the copy takes the bytes, not
    // the time, and the next download asks for it whole.
    for (const QDateTime& ahead : {kFarFuture, FromNow(3600)}) {
        SCOPED_TRACE(ahead.toString(Qt::ISODate).toStdString());
        transfer.notModified = false;
        transfer.lastModified = ahead;
        transfer.body = kServerFile + "; " + ahead.toString(Qt::ISODate).toLatin1() + "\r\n";
        EXPECT_TRUE(DownloadNow(transfer, url, copy));
        EXPECT_EQ(ReadBytes(copy), transfer.body);
        EXPECT_LT(Modified(copy), FromNow(60));
        EXPECT_TRUE(DownloadNow(transfer, url, copy));
        EXPECT_EQ(transfer.asked.last(), QDateTime());
    }

    // A new file without a Last-Modified: the next download asks for it whole.
    transfer.notModified = false;
    transfer.lastModified = QDateTime();
    transfer.body = kOldCopy;
    EXPECT_TRUE(DownloadNow(transfer, url, copy));
    EXPECT_EQ(ReadBytes(copy), kOldCopy);
    EXPECT_TRUE(DownloadNow(transfer, url, copy));
    EXPECT_EQ(transfer.asked.last(), QDateTime());
}

TEST_F(DownloadToFileTest, AServerThatIgnoresTheQuestionSendsTheFileAgain)
{
    // The test server sends Last-Modified and answers 200 whatever it is asked.
    const QString served = root.filePath(QStringLiteral("lista.txt"));
    SetModified(served, kServerTime);
    EXPECT_TRUE(Download(QStringLiteral("lista.txt"), copy));
    EXPECT_EQ(ReadBytes(copy), kServerFile);
    EXPECT_EQ(Modified(copy), kServerTime);

    // Same time, new bytes: asked with that time, it sends them anyway.
    WriteBytes(served, kOldCopy);
    SetModified(served, kServerTime);
    EXPECT_TRUE(Download(QStringLiteral("lista.txt"), copy));
    EXPECT_EQ(ReadBytes(copy), kOldCopy);
    EXPECT_EQ(FolderEntries(local.path()), QStringList{QStringLiteral("lista.dat")});
}

TEST_F(DownloadToFileTest, AGzipBombEndsAtTheCapAndTheOldCopyStays)
{
    WriteBytes(copy, kOldCopy);
    TTransferLimits limits = ShortLimits();
    limits.maxBodyBytes = 16 * 1024 * 1024;
    limits.total = 10s;
    EXPECT_FALSE(Download(QStringLiteral("_gzipbomb/1024"), copy, limits));
    EXPECT_EQ(ReadBytes(copy), kOldCopy);
    EXPECT_EQ(FolderEntries(local.path()), QStringList{QStringLiteral("lista.dat")});
}

TEST_F(DownloadToFileTest, APlantedLinkIsReplacedAndItsTargetNeverWritten)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
    const QByteArray precious = "not a directory file, and not ours\n";
    WriteBytes(target, precious);
    ASSERT_TRUE(QFile::link(target, copy));

    EXPECT_FALSE(Download(QStringLiteral("_status/404"), copy));
    EXPECT_EQ(ReadBytes(target), precious);

    EXPECT_TRUE(Download(QStringLiteral("lista.txt"), copy));
    EXPECT_EQ(ReadBytes(target), precious);
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(ReadBytes(copy), kServerFile);
    EXPECT_EQ(FolderEntries(elsewhere.path()), QStringList{QStringLiteral("precious.txt")});
}

TEST_F(DownloadToFileTest, TheProgramsTransferHasTheDocumentedLimits)
{
    const TRadioPlatform real = RealPlatform();
    const auto* transfer = dynamic_cast<const TNetworkTransfer*>(real.Transfer.get());
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->Limits().connect, 10s);
    EXPECT_EQ(transfer->Limits().idle, 10s);
    EXPECT_EQ(transfer->Limits().total, 30s);
    EXPECT_EQ(transfer->Limits().maxBodyBytes, 16 * 1024 * 1024);

    // The same transfer, at work: 16 MiB is taken, one byte more is not...
    TTransfer& program = *real.Transfer;
    EXPECT_TRUE(DownloadNow(program, server->Url(QStringLiteral("_size/16777216")), copy));
    EXPECT_EQ(QFileInfo(copy).size(), 16777216);
    WriteBytes(copy, kOldCopy);
    EXPECT_FALSE(DownloadNow(program, server->Url(QStringLiteral("_size/16777217")), copy));
    EXPECT_EQ(ReadBytes(copy), kOldCopy);
    // How each time limit ends a transfer is shown with short limits of the
    // same transfer (NetworkTransferTest); the whole program against a server
    // that never answers, with these limits, in entry_startup-feedback.
}
