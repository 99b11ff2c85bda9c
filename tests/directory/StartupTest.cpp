#include "directory/DownloadTestSupport.h"
#include "window/EffectLabel.h"
#include "directory/ServerNotices.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString kFatal = QStringLiteral("Kavora Radio ne moze da spasli radio listu!");
const QString kNotice = QString::fromUtf8(kVersionNotice);
const QString kLoaded = QStringLiteral("Status: Lista uspjesno ucitana..");
const QString kNotLoaded = QStringLiteral("Status: Lista se nije mogla ucitati..");
const QByteArray kStations = "[BiH]\r\nRadio Jedan=http://127.0.0.1:9/jedan\r\n"
                             "[CG]\r\nRadio Dva=http://127.0.0.1:9/dva\r\nRadio Tri=http://127.0.0.1:9/tri\r\n";

class Startup : public TServedDirectory {
protected:
    TStartedRadio Start(const QString& baseUrl, TTransferLimits limits = ShortLimits())
    {
        return StartRadio(std::make_unique<TNetworkTransfer>(limits), baseUrl, copy);
    }
};

} // namespace

TEST_F(Startup, ActsOnTheServersSettingsInOrder)
{
    const QSize desktop = QGuiApplication::primaryScreen()->availableGeometry().size();
    struct Case {
        const char* info;
        QStringList boxes;
        QStringList errors;
        QSize client;
        QString news;
    };
    const Case cases[] = {
        {"Verzija=v1.1", {}, {}, {756, 492}, {}},
        {"Verzija=v1.2\r\nInfo=Vijesti dana", {kNotice}, {}, {756, 492}, QStringLiteral("Vijesti dana")},
        {"Verzija=V1.1", {kNotice}, {}, {756, 492}, {}},
        {"Poruka=Dobro dosli", {kNotice, QStringLiteral("Dobro dosli")}, {}, {756, 492}, {}},
        {"Verzija=v1.1\r\nPoruka=<b>Hvala</b> & dovidjenja",
         {QStringLiteral("<b>Hvala</b> & dovidjenja")},
         {},
         {756, 492},
         {}},
        {"Verzija=v1.1\r\nVisina=600\r\nSirina=800", {}, {}, {800, 600}, {}},
        {"Verzija=v1.1\r\nVisina=60\r\nSirina=90", {}, {}, {90, 60}, {}},
        {"Verzija=v1.1\r\nVisina=sto\r\nSirina=800",
         {QStringLiteral("'sto' is not a valid integer value")},
         {QStringLiteral("'sto' is not a valid integer value")},
         {756, 492},
         {}},
        {"Verzija=v1.1\r\nVisina=300\r\nSirina=8x",
         {QStringLiteral("'8x' is not a valid integer value")},
         {QStringLiteral("'8x' is not a valid integer value")},
         {756, 300},
         {}},
        {"Verzija=v1.1\r\nVisina=0\r\nSirina=-40", {}, {}, {100, 100}, {}},
        {"Verzija=v1.1\r\nVisina=99999\r\nSirina=99999", {}, {}, desktop, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        const QByteArray file = "[INFO]\r\n" + QByteArray(c.info) + "\r\n" + kStations;
        WriteBytes(root.filePath(QStringLiteral("lista.txt")), file);
        QFile::remove(copy);

        TStartedRadio startup = Start(server->Url());
        EXPECT_EQ(ReadBytes(copy), file);
        EXPECT_EQ(startup.boxes->shown, c.boxes);
        EXPECT_EQ(startup.boxes->errors, c.errors);
        // Every box comes after the list was filled.
        EXPECT_EQ(startup.boxes->listRowsAtBox, QList<int>(c.boxes.size(), 3));
        EXPECT_EQ(startup.radio->Novosti->text(), c.news);
        EXPECT_FALSE(startup.Terminated());
        startup.radio->show();
        EXPECT_TRUE(startup.radio->isVisible());
        EXPECT_EQ(startup.radio->size(), c.client);
        // Centred with its final size.
        const QPoint offCentre =
            startup.radio->frameGeometry().center() - startup.radio->screen()->availableGeometry().center();
        EXPECT_LE(std::abs(offCentre.x()), 2);
        EXPECT_LE(std::abs(offCentre.y()), 2);
    }
}

TEST_F(Startup, ASuccessfulDownloadFeedsTheListAndTheTicker)
{
    for (const char* path : {"", "_redirect/5/"}) {
        SCOPED_TRACE(path);
        WriteBytes(copy, kOldCopy);
        TStartedRadio startup = Start(server->Url(QString::fromLatin1(path)));
        EXPECT_EQ(ReadBytes(copy), kServerFile);
        EXPECT_EQ(FolderEntries(local.path()), QStringList{QStringLiteral("lista.dat")});
        EXPECT_EQ(startup.ListCaptions(), kServerStations);
        EXPECT_EQ(startup.radio->Novosti->text(), QStringLiteral("Nove vijesti"));
        EXPECT_TRUE(startup.boxes->shown.isEmpty());
    }
}

TEST_F(Startup, EveryFaultLeavesTheLastGoodListInPlace)
{
    TTransferLimits limits = ShortLimits();
    limits.total = 1500ms;
    limits.maxBodyBytes = 16 * 1024 * 1024; // the program's own cap, for the 20 MiB body
    struct Case {
        const char* what;
        QString baseUrl;
    };
    const Case cases[] = {
        {"refused connection", QStringLiteral("http://127.0.0.1:%1/").arg(kRefusingPort)},
        {"never answers", server->Url(QStringLiteral("_never/"))},
        {"slow drip", server->Url(QStringLiteral("_drip/20/"))},
        {"body cut short", server->Url(QStringLiteral("_cut/"))},
        {"404", server->Url(QStringLiteral("_status/404/"))},
        {"500", server->Url(QStringLiteral("_status/500/"))},
        {"redirect loop", server->Url(QStringLiteral("_loop/"))},
        {"20 MiB body", server->Url(QStringLiteral("_big/20/"))},
        {"empty 200", server->Url(QStringLiteral("_empty/"))},
        {"HTML page", server->Url(QStringLiteral("_status/200/"))},
        {"gzip bomb", server->Url(QStringLiteral("_gzipbomb/1024/"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(copy, kOldCopy);
        TStartedRadio startup = Start(c.baseUrl, limits);
        EXPECT_FALSE(startup.Terminated());
        EXPECT_EQ(ReadBytes(copy), kOldCopy);
        EXPECT_EQ(FolderEntries(local.path()), QStringList{QStringLiteral("lista.dat")});
        // The list and the settings come from the copy that stayed.
        EXPECT_EQ(startup.ListCaptions(), kOldStations);
        EXPECT_EQ(startup.radio->Novosti->text(), QStringLiteral("Stare vijesti"));
        EXPECT_TRUE(startup.boxes->shown.isEmpty());
        startup.radio->show();
        EXPECT_TRUE(startup.radio->isVisible());
    }
}

// The server below answers 304 whenever its file is not newer than the time
// asked (Python's own server, Apache and Caddy compare so): asked with a time
// in 2100, it would never send a change again.
TEST_F(Startup, AServerTimeInTheFutureNeverFreezesTheList)
{
    const QString served = root.filePath(QStringLiteral("lista.txt"));
    const QString baseUrl = server->Url(QStringLiteral("_since/"));
    const QDateTime farAhead(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
    const QByteArray changed = "[INFO]\r\nVerzija=v1.1\r\n[SRB]\r\nRadio Novi=http://127.0.0.1:9/novi\r\n";
    SetModified(served, farAhead);
    {
        const TStartedRadio first = Start(baseUrl);
        EXPECT_EQ(first.ListCaptions(), kServerStations);
        EXPECT_LT(Modified(copy), farAhead.addYears(-50));
    }
    WriteBytes(served, changed); // the server's clock is right again
    {
        const TStartedRadio next = Start(baseUrl);
        EXPECT_EQ(next.ListCaptions(), QStringList{QStringLiteral("Radio Novi")});
        EXPECT_EQ(ReadBytes(copy), changed);
    }
    // A copy that an older version stamped with such a time is asked for whole.
    SetModified(copy, farAhead);
    WriteBytes(served, kServerFile);
    {
        const TStartedRadio later = Start(baseUrl);
        EXPECT_EQ(later.ListCaptions(), kServerStations);
    }
}

// The copy of an earlier start stays byte for byte; without one, there is
// still none, and the status line says the list could not be loaded.
TEST_F(Startup, ACompressedDirectoryCutShortIsNoDownload)
{
    const QByteArray file = ManyStations(40);
    WriteBytes(root.filePath(QStringLiteral("lista.txt")), file);
    const char* const cuts[] = {"gzip/half",     "gzip/noend",      "gzip/badcheck",   "deflate/half",
                                "deflate/noend", "rawdeflate/half", "rawdeflate/noend"};
    for (const char* cut : cuts) {
        SCOPED_TRACE(cut);
        const QString baseUrl = server->Url(QStringLiteral("_encoded/%1/").arg(QLatin1String(cut)));
        WriteBytes(copy, kOldCopy);
        {
            const TStartedRadio startup = Start(baseUrl);
            EXPECT_EQ(ReadBytes(copy), kOldCopy);
            EXPECT_EQ(FolderEntries(local.path()), QStringList{QStringLiteral("lista.dat")});
            EXPECT_EQ(startup.ListCaptions(), kOldStations);
        }
        QFile::remove(copy);
        {
            const TStartedRadio startup = Start(baseUrl);
            EXPECT_TRUE(FolderEntries(local.path()).isEmpty());
            EXPECT_EQ(startup.ListRows(), 0);
            EXPECT_EQ(startup.radio->Status->text(), kNotLoaded);
        }
    }
    // Whole, the same answers are the file.
    for (const char* whole : {"gzip/whole", "deflate/whole", "rawdeflate/whole"}) {
        SCOPED_TRACE(whole);
        WriteBytes(copy, kOldCopy);
        const TStartedRadio startup = Start(server->Url(QStringLiteral("_encoded/%1/").arg(QLatin1String(whole))));
        EXPECT_EQ(ReadBytes(copy), file);
        EXPECT_EQ(startup.ListRows(), 40);
        EXPECT_EQ(startup.radio->Status->text(), kLoaded);
    }
}

namespace {

// A transfer that sends `body` as a complete download, or fails without one.
std::unique_ptr<TFakeTransfer> Answering(std::optional<QByteArray> body)
{
    auto transfer = std::make_unique<TFakeTransfer>();
    if (body)
        transfer->answer = [body](const QString&, QIODevice& sink) {
            sink.write(*body);
            TTransferOutcome outcome;
            outcome.complete = true;
            outcome.httpStatus = 200;
            return outcome;
        };
    return transfer;
}

// A start-up on that transfer, with the local copy of an earlier start in
// `local` (none: no copy).
TStartedRadio StartWith(const QTemporaryDir& local, const std::optional<QByteArray>& copy,
                        const std::optional<QByteArray>& download)
{
    const QString path = local.filePath(QStringLiteral("lista.dat"));
    if (copy)
        WriteBytes(path, *copy);
    return StartRadio(Answering(download), QStringLiteral("http://127.0.0.1:9/"), path);
}

} // namespace

TEST(StartupWithoutADirectory, SaysTheListCouldNotBeLoadedAndShowsNoVersionNotice)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> copy;     // from an earlier start (or an older version); none: no copy
        std::optional<QByteArray> download; // none: the download fails
    };
    const Case cases[] = {
        {"no network, no copy", std::nullopt, std::nullopt},
        {"no network, an empty copy", QByteArray(), std::nullopt},
        {"no network, an error page kept as the copy", "<html><body>503</body></html>", std::nullopt},
        {"an error page answered with 200, no copy", std::nullopt, "[\"error\",\"no such file\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QTemporaryDir local;
        const TStartedRadio startup = StartWith(local, c.copy, c.download);
        EXPECT_FALSE(startup.Terminated());
        EXPECT_TRUE(startup.boxes->shown.isEmpty()) << startup.boxes->shown.join('|').toStdString();
        EXPECT_EQ(startup.radio->Status->text(), kNotLoaded);
        EXPECT_EQ(startup.ListRows(), 0);
        EXPECT_EQ(startup.radio->size(), QSize(756, 492));
    }
}

TEST(StartupWithADirectory, KeepsTheVersionNoticeAndSaysTheListWasLoaded)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> copy;
        std::optional<QByteArray> download;
        QStringList boxes;
        int rows;
    };
    const QByteArray current = "[INFO]\r\nVerzija=v1.1\r\n" + kStations;
    const Case cases[] = {
        {"downloaded, current version", std::nullopt, current, {}, 3},
        {"downloaded, another version", std::nullopt, "[INFO]\r\nVerzija=v1.2\r\n" + kStations, {kNotice}, 3},
        {"downloaded, no version named", std::nullopt, kStations, {kNotice}, 3},
        {"downloaded, sections without entries", std::nullopt, "[INFO]\r\n[BiH]\r\n", {kNotice}, 0},
        {"no network, the copy of an earlier start", current, std::nullopt, {}, 3},
        {"a 200 that is no directory, an earlier copy naming another version",
         "[INFO]\r\nVerzija=v1.0\r\n" + kStations,
         "not a directory",
         {kNotice},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QTemporaryDir local;
        const TStartedRadio startup = StartWith(local, c.copy, c.download);
        EXPECT_EQ(startup.boxes->shown, c.boxes);
        EXPECT_EQ(startup.radio->Status->text(), kLoaded);
        EXPECT_EQ(startup.ListRows(), c.rows);
    }
}

// As when the listener closes the loading window during the download: its
// close abandons the transfer while the body comes.
TEST(StartupAbandoned, EndsTheStartUpQuietlyAndKeepsTheCopy)
{
    const QTemporaryDir local;
    const QString path = local.filePath(QStringLiteral("lista.dat"));
    // Kept as it is, it would bring a version notice and a server message.
    const QByteArray copy = "[INFO]\r\nVerzija=v1.0\r\nPoruka=Dobro dosli\r\n" + kStations;
    WriteBytes(path, copy);
    auto transfer = std::make_unique<TFakeTransfer>();
    TFakeTransfer* fake = transfer.get();
    transfer->answer = [fake](const QString&, QIODevice& sink) {
        sink.write("[INFO]\r\nVerzija=v1.1\r\n[BiH]\r\nRadio Pola");
        fake->Abandon();
        TTransferOutcome outcome;
        outcome.httpStatus = 200;
        outcome.error = QStringLiteral("the listener left");
        return outcome;
    };
    const TStartedRadio startup = StartRadio(std::move(transfer), QStringLiteral("http://127.0.0.1:9/"), path);
    EXPECT_TRUE(startup.Abandoned());
    EXPECT_FALSE(startup.Terminated());
    EXPECT_TRUE(startup.boxes->shown.isEmpty()) << startup.boxes->shown.join('|').toStdString();
    EXPECT_TRUE(startup.boxes->errors.isEmpty());
    EXPECT_EQ(ReadBytes(path), copy);
    EXPECT_EQ(FolderEntries(local.path()), QStringList{QStringLiteral("lista.dat")});
    // Nothing after the download ran.
    EXPECT_TRUE(static_cast<TFakeWebPane*>(startup.radio->web)->navigated.isEmpty());
    EXPECT_EQ(startup.ListRows(), 0);
}

// A long list lets pending events run between its batches: a close among
// them ends the start-up before its message boxes.
TEST(StartupAbandoned, WhileTheListFillsShowsNoMessageBox)
{
    const QTemporaryDir local;
    const QString path = local.filePath(QStringLiteral("lista.dat"));
    // Another version named and a server message: two boxes, were it to go on.
    QByteArray file = "[INFO]\r\nVerzija=v1.0\r\nPoruka=Dobro dosli\r\n" + kStations + "[Kavora]\r\n";
    for (int i = 0; i < 500'000; ++i)
        file += "Radio " + QByteArray::number(i) + "=http://127.0.0.1:9/" + QByteArray::number(i) + "\r\n";
    auto transfer = std::make_unique<TFakeTransfer>();
    TFakeTransfer* fake = transfer.get();
    transfer->answer = [file](const QString&, QIODevice& sink) {
        sink.write(file);
        TTransferOutcome outcome;
        outcome.complete = true;
        outcome.httpStatus = 200;
        return outcome;
    };
    // The first pending event after the download: it runs after the list's
    // first batch, while the rest waits.
    QTimer::singleShot(0, [fake] { fake->Abandon(); });
    const TStartedRadio startup = StartRadio(std::move(transfer), QStringLiteral("http://127.0.0.1:9/"), path);
    EXPECT_TRUE(startup.Abandoned());
    EXPECT_EQ(ReadBytes(path), file);
    EXPECT_GT(startup.ListRows(), 0) << "the download and the list had begun";
    EXPECT_TRUE(startup.boxes->shown.isEmpty()) << startup.boxes->shown.join('|').toStdString();
}

TEST_F(Startup, ACopyThatCannotBeWrittenEndsTheStartUp)
{
    const QString regularFile = local.filePath(QStringLiteral("TEMP"));
    WriteBytes(regularFile, "a file, not a folder");
    TStartedRadio startup =
        StartRadio(std::make_unique<TNetworkTransfer>(ShortLimits()), server->Url(), regularFile + "/lista.dat");
    EXPECT_TRUE(startup.Terminated());
    EXPECT_EQ(startup.boxes->shown, QStringList{kFatal});
    EXPECT_TRUE(startup.boxes->errors.isEmpty());
    // Nothing after the download ran.
    EXPECT_TRUE(static_cast<TFakeWebPane*>(startup.radio->web)->navigated.isEmpty());
    EXPECT_EQ(startup.ListRows(), 0);
}

TEST_F(Startup, AFullDiskEndsTheStartUpAndKeepsTheOldCopy)
{
    const QString tiny = local.filePath(QStringLiteral("tiny"));
    const TTinyDisk disk(tiny);
    if (!disk.Mounted())
        GTEST_SKIP() << kNoTmpfs;
    const QString onTiny = tiny + QStringLiteral("/lista.dat");
    WriteBytes(onTiny, kOldCopy);
    TTransferLimits limits = ShortLimits();
    limits.maxBodyBytes = 16 * 1024 * 1024;
    TStartedRadio startup =
        StartRadio(std::make_unique<TNetworkTransfer>(limits), server->Url(QStringLiteral("_size/1048576/")), onTiny);
    EXPECT_TRUE(startup.Terminated());
    EXPECT_EQ(startup.boxes->shown, QStringList{kFatal});
    EXPECT_EQ(ReadBytes(onTiny), kOldCopy);
    EXPECT_EQ(FolderEntries(tiny), QStringList{QStringLiteral("lista.dat")});
}
