/*
 * Checks how a directory file gets from a server into the local copy, and when the copy must stay
 * as it was. The scan for a section header is tested by itself on plain text. The other tests call
 * DownloadToFile() with a server and a copy path taken from the shared fixture, then compare the
 * bytes on disk. The last test uses the transfer that RealPlatform() supplies instead of one with
 * short limits, so it takes ten seconds or more to run.
 */
#include "download/DownloadTestSupport.h"
#include "directory/DownloadToFile.h"
#include "directory/FetchDirectoryFile.h"
#include "Program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class DownloadToFileTest : public TServedDirectory {
protected:
    // Each call builds its own transfer, so nothing of one download is carried over to the next.
    bool Download(const QString& path, const QString& to, TTransferLimits limits = ShortLimits())
    {
        TNetworkTransfer transfer(limits);
        return DownloadToFile(transfer, server->Url(path), to);
    }
};

} // namespace

TEST(SectionHeaderScan, FindsAHeaderLineTheWayTheReaderDoes)
{
    struct Case {
        std::string_view text;
        bool found;
    };
    using namespace std::string_view_literals;
    // A lone CR ends a line, so "x\r[A] tail" has a header, and text after the closing bracket
    // does not matter. The case with a NUL needs the sv suffix: without it the view would end at
    // the NUL and hold only the opening bracket.
    const Case cases[] = {
        {"[INFO]\r\nVerzija=v1.1\r\n", true},
        {"Verzija=v1.1\n  \t[BiH]  \n", true},
        {"\xEF\xBB\xBF[INFO]\n", true},
        {"\xEF\xBB[INFO]\n", false}, // a broken mark is text before the bracket
        {"x\r[A] tail", true},
        {"[no closing bracket\nkey=]\n", false},
        {"key=[A]\n", false},
        {"[\0]\n"sv, false},
        {"<!DOCTYPE html>\n<html><body>[not a header]</body></html>\n", false},
        {"", false},
        {"\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        TSectionHeaderScan whole;
        whole.Feed(c.text);
        EXPECT_EQ(whole.Found(), c.found);
        // The scan has to remember its place between blocks; even the three bytes of the byte
        // order mark arrive in three calls here.
        TSectionHeaderScan byteByByte; // blocks may split a line anywhere
        for (char byte : c.text)
            byteByByte.Feed(std::string_view(&byte, 1));
        EXPECT_EQ(byteByByte.Found(), c.found);
    }
}

TEST_F(DownloadToFileTest, APlantedLinkIsReplacedAndItsTargetNeverWritten)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
    const QByteArray precious = "not a directory file, and not ours\n";
    WriteBytes(target, precious);
    ASSERT_TRUE(QFile::link(target, copy));

    // A failed download must leave the link's target alone too, not only a successful one.
    EXPECT_FALSE(Download(QStringLiteral("_status/404"), copy));
    EXPECT_EQ(ReadBytes(target), precious);

    EXPECT_TRUE(Download(QStringLiteral("lista.txt"), copy));
    EXPECT_EQ(ReadBytes(target), precious);
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(ReadBytes(copy), kServerFile);
    // Nothing else may appear beside the target either, such as a temporary file made in the
    // folder the link leads to.
    EXPECT_EQ(FolderEntries(elsewhere.path()), QStringList{QStringLiteral("precious.txt")});
}

TEST_F(DownloadToFileTest, TheProgramsTransferHasTheDocumentedLimits)
{
    const TRadioPlatform real = RealPlatform();
    // The platform holds its transfer by the base type, so the cast both proves which class it is
    // and gives access to its limits.
    const auto* transfer = dynamic_cast<const TNetworkTransfer*>(real.Transfer.get());
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->Limits().connect, 10s);
    EXPECT_EQ(transfer->Limits().idle, 10s);
    EXPECT_EQ(transfer->Limits().total, 30s);
    EXPECT_EQ(transfer->Limits().maxBodyBytes, 16 * 1024 * 1024);

    // The same transfer, at work: 16 MiB is taken, one byte more is not...
    TTransfer& program = *real.Transfer;
    EXPECT_TRUE(DownloadToFile(program, server->Url(QStringLiteral("_size/16777216")), copy));
    EXPECT_EQ(QFileInfo(copy).size(), 16777216);
    // The accepted 16 MiB file is replaced by the old copy first, so that the check below can tell
    // a kept copy from a partly written one.
    WriteBytes(copy, kOldCopy);
    EXPECT_FALSE(DownloadToFile(program, server->Url(QStringLiteral("_size/16777217")), copy));
    EXPECT_EQ(ReadBytes(copy), kOldCopy);

    // ...and a server that never answers is given up after ten seconds.
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(DownloadToFile(program, server->Url(QStringLiteral("_never/lista.txt")), copy));
    // The range lies around the ten-second limit. Giving up at once fails the lower bound, and
    // waiting for the total limit of 30 seconds fails the upper one.
    EXPECT_GE(clock.elapsed(), 9500);
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(ReadBytes(copy), kOldCopy);
}
