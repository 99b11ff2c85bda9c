/*
 * Sends difficult directory files through the complete start-up and checks what reaches the list,
 * the news line, the message boxes and the local copy. TStartedWindow does the work: it writes the
 * file to be served, prepares an earlier copy if asked, and starts the radio with the real
 * transfer wrapped in a clock. The table of THostileFile cases pairs each file with its own check,
 * run after the checks common to all. The tests after it need something more: real message boxes
 * or a copy already in place.
 */
#include "window/EffectLabel.h"
#include "support/Fakes.h"
#include "support/ListRows.h"
#include "Main.h"
#include "window/MessageBoxes.h"
#include "directory/NetworkTransfer.h"
#include "support/QtPrinting.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

// Directory files a hostile or broken server could send, through the whole
// start-up: the real transfer from a real HTTP server, the real local copy,
// reader and list; fakes only for the player, the web pane and the shell.

namespace {

// The real transfer, noting when it ends: start-up is timed from there.
class TTimedTransfer : public TTransfer {
public:
    void Start(const QString& url, const QDateTime& since, QIODevice& sink, TDone done) override
    {
        // The clock starts before the outcome is passed on, so the work done inside the callback
        // counts as start-up time. The callback is copied because the transfer may end after
        // Start() has returned.
        real_.Start(url, since, sink, [this, done](const TTransferOutcome& outcome) {
            finished.start();
            done(outcome);
        });
    }
    // Not valid until a transfer has ended, which tells a directory that was never fetched from
    // one handled in no time.
    QElapsedTimer finished;

private:
    TNetworkTransfer real_;
};

QString AddressOf(const QAbstractItemView& list, const QString& caption)
{
    // The first row with the caption is taken. A caption that is missing gives an empty address,
    // so a comparison with the expected one fails.
    for (int i = 0; i < RowCount(list); ++i)
        if (CaptionAt(list, i) == caption)
            return AddressAt(list, i);
    return {};
}

// A directory server with one lista.txt, a local copy in a folder of its own
// (left by an earlier start when `earlierCopy` puts one there), and a window
// started on them.
struct TStartedWindow {
    // The order matters: the served file and the earlier copy must both be in place before
    // Start(), which uses them.
    explicit TStartedWindow(const QByteArray& listaTxt, std::unique_ptr<TMessageBoxes> boxes = nullptr,
                            const std::function<void(const QString& localCopy)>& earlierCopy = {})
    {
        WriteBytes(site.filePath(QStringLiteral("lista.txt")), listaTxt);
        // An expectation, because an assertion returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(server.Started());
        if (earlierCopy)
            earlierCopy(localCopy());
        Start(std::move(boxes));
    }

    void Start(std::unique_ptr<TMessageBoxes> boxes)
    {
        TRadioPlatform platform = FakePlatform(localCopy(), fakes, server.Url());
        auto transfer = std::make_unique<TTimedTransfer>();
        // The raw pointer is kept because ownership passes to the platform on the next line, and
        // the clock is read after the start-up.
        timed = transfer.get();
        platform.Transfer = std::move(transfer);
        if (boxes)
            platform.MessageBoxes = std::move(boxes);
        radio = StartedRadio(std::move(platform), &outcome);
        // The value is -1 when no transfer ended, which the table's test reports as a directory
        // never fetched.
        startupAfterTransferMs = timed->finished.isValid() ? timed->finished.elapsed() : -1;
    }

    QString localCopy() const { return copyDir.filePath(QStringLiteral("lista.dat")); }

    // Members are destroyed in reverse order, so the radio goes before the fakes and the server it
    // was started with. The site folder comes first because the server is built from its path.
    QTemporaryDir site;
    QTemporaryDir copyDir;
    THttpTestServer server{site.path()};
    TFakes fakes;
    TTimedTransfer* timed = nullptr;
    std::unique_ptr<TRadio> radio;
    // Starts as Abandoned, so the test sees Done only if the start-up reported it.
    TStartup::TOutcome outcome = TStartup::TOutcome::Abandoned;
    qint64 startupAfterTransferMs = -1;
};

QByteArray HundredThousandEntries()
{
    QByteArray file = "[INFO]\r\nVerzija=v1.1\r\n[BiH]\r\n";
    for (int i = 0; i < 100000; ++i)
        file += "Radio " + QByteArray::number(i) + "=http://127.0.0.1:9/s" + QByteArray::number(i) + "\r\n";
    return file;
}

QByteArray TenThousandInfoKeys()
{
    QByteArray file = "[INFO]\r\n";
    for (int i = 0; i < 10000; ++i)
        file += "Kljuc" + QByteArray::number(i) + "=vrijednost " + QByteArray::number(i) + "\r\n";
    // The version and the news come after all the other keys, so a reader that gave up early in a
    // long section would miss both.
    file += "Verzija=v1.1\r\nInfo=Vijesti na kraju\r\n[Kavora]\r\nKavora Pop=http://127.0.0.1:9/pop\r\n";
    return file;
}

struct THostileFile {
    const char* name;
    // A function, so that the large files are built only when their own test runs.
    std::function<QByteArray()> file;
    std::function<void(TStartedWindow&)> check;
};

// GoogleTest finds this function by its name and prints the case's name instead of the bytes of
// the structure.
void PrintTo(const THostileFile& hostile, std::ostream* out) { *out << hostile.name; }

class HostileDirectory : public ::testing::TestWithParam<THostileFile> {};

TEST_P(HostileDirectory, StartsAndListsWhatCanBeListed)
{
    TStartedWindow started(GetParam().file());
    // The checks below reach into the window, so there is no going on without one.
    ASSERT_TRUE(started.radio);
    EXPECT_EQ(started.outcome, TStartup::TOutcome::Done);
    ASSERT_GE(started.startupAfterTransferMs, 0) << "the directory was never fetched";
    std::printf("[ figure ] %s: start-up done %lld ms after the transfer (goal: within 2000 ms)\n", GetParam().name,
                static_cast<long long>(started.startupAfterTransferMs));
    // A guard against a hang, well above the goal so that a loaded machine passes.
    EXPECT_LT(started.startupAfterTransferMs, 20000);
    GetParam().check(started);
}

// The last argument turns each case's name into part of the test's name, where GoogleTest takes
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileDirectory,
    ::testing::Values(THostileFile{"Markup",
                                   [] {
                                       // Tags and entities stand in every place that is shown: the
                                       // news, the message, a link's caption and station captions.
                                       // Each has to come out letter for letter.
                                       return QByteArray(
                                           "[INFO]\r\nVerzija=v1.1\r\n"
                                           "Info=<marquee>Vijesti</marquee> &amp; <b>x</b>\r\n"
                                           "Poruka=<h1>Poruka</h1><img src=\"http://127.0.0.1:9/x.png\">\r\n"
                                           "[LINKS]\r\n<u>Klik</u> &lt;i&gt;=http://127.0.0.1:9/\r\n"
                                           "[Kavora]\r\n<b>Bold</b> FM=http://127.0.0.1:9/a\r\n"
                                           "<script>alert(1)</script>=http://127.0.0.1:9/b\r\n");
                                   },
                                   [](TStartedWindow& s) {
                                       const QStringList captions = Captions(*s.radio->Lista);
                                       EXPECT_TRUE(captions.contains(QStringLiteral("<b>Bold</b> FM")))
                                           << captions.join('|').toStdString();
                                       EXPECT_TRUE(captions.contains(QStringLiteral("<script>alert(1)</script>")));
                                       // The bullet is not in the file; the list puts it before
                                       // entries of LINKS.
                                       EXPECT_TRUE(captions.contains(QString::fromUtf8("• <u>Klik</u> &lt;i&gt;")));
                                       EXPECT_EQ(s.radio->Novosti->text(),
                                                 QStringLiteral("<marquee>Vijesti</marquee> &amp; <b>x</b>"));
                                       // A QLabel left to detect the format would take such text
                                       // for markup, so the format is checked as well as the text.
                                       EXPECT_EQ(s.radio->Novosti->textFormat(), Qt::PlainText);
                                       EXPECT_TRUE(s.fakes.boxes->shown.contains(
                                           QStringLiteral("<h1>Poruka</h1><img src=\"http://127.0.0.1:9/x.png\">")));
                                   }},
                      THostileFile{"NulBytes",
                                   [] {
                                       // An array and not a pointer, so that sizeof knows the
                                       // whole length. Anything that measured the text by its
                                       // first NUL would lose all that follows "Nul".
                                       static const char kFile[] =
                                           "[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nPrije=http://127.0.0.1:9/a\r\n"
                                           "Nul\0Ime=http://127.0.0.1:9/x\r\nVrijednost=http://127.0.0.1:9/b\0rep\r\n"
                                           "\0\0\0\r\nPoslije=http://127.0.0.1:9/c\r\n"
                                           "[Bi\0H]\r\nSkriven=http://127.0.0.1:9/d\r\n";
                                       // One less than the array's size leaves out the NUL that
                                       // the compiler adds at the end.
                                       return QByteArray(kFile, sizeof kFile - 1);
                                   },
                                   [](TStartedWindow& s) {
                                       const QStringList captions = Captions(*s.radio->Lista);
                                       EXPECT_TRUE(captions.contains(QStringLiteral("Prije")))
                                           << captions.join('|').toStdString();
                                       // This entry comes after a line made only of NULs, which
                                       // must not end the reading of the section.
                                       EXPECT_TRUE(captions.contains(QStringLiteral("Poslije")));
                                       // A NUL ends the name it is in: that section is "Bi", no region's.
                                       EXPECT_FALSE(captions.contains(QStringLiteral("Skriven")));
                                       // A NUL ends the value it is in.
                                       EXPECT_EQ(AddressOf(*s.radio->Lista, QStringLiteral("Vrijednost")),
                                                 QStringLiteral("http://127.0.0.1:9/b"));
                                       // Whatever else the list makes of the odd lines, no caption
                                       // may carry a NUL into the view.
                                       for (const QString& caption : captions)
                                           EXPECT_FALSE(caption.contains(QChar(0))) << caption.toStdString();
                                   }},
                      THostileFile{"MegabyteLine",
                                   [] {
                                       return "[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nDugi=http://127.0.0.1:9/"
                                           + QByteArray(1 << 20, 'a') + "\r\nPoslije=http://127.0.0.1:9/c\r\n";
                                   },
                                   [](TStartedWindow& s) {
                                       // The address must arrive uncut: 19 characters before the
                                       // run and 1,048,576 in it make 1,048,595.
                                       EXPECT_EQ(AddressOf(*s.radio->Lista, QStringLiteral("Dugi")).size(),
                                                 qsizetype(std::strlen("http://127.0.0.1:9/")) + (1 << 20));
                                       // The entry after the long line shows that the reader found
                                       // where that line ends.
                                       EXPECT_EQ(AddressOf(*s.radio->Lista, QStringLiteral("Poslije")),
                                                 QStringLiteral("http://127.0.0.1:9/c"));
                                   }},
                      THostileFile{"HundredThousandEntries", HundredThousandEntries,
                                   [](TStartedWindow& s) {
                                       // Asserted, because the next line reads the last row,
                                       // 99999, by its number.
                                       ASSERT_EQ(RowCount(*s.radio->Lista), 100000);
                                       EXPECT_EQ(CaptionAt(*s.radio->Lista, 99999), QStringLiteral("Radio 99999"));
                                   }},
                      THostileFile{"TenThousandInfoKeys", TenThousandInfoKeys,
                                   [](TStartedWindow& s) {
                                       EXPECT_EQ(s.radio->Novosti->text(), QStringLiteral("Vijesti na kraju"));
                                       // The version is the 10 001st key: found, so no notice.
                                       EXPECT_TRUE(s.fakes.boxes->shown.isEmpty())
                                           << s.fakes.boxes->shown.join('|').toStdString();
                                       EXPECT_EQ(Captions(*s.radio->Lista), QStringList{QStringLiteral("Kavora Pop")});
                                   }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The real message box, not the fake: the server's message is shown as text.
TEST(HostileDirectoryMessage, ServerMessageBoxShowsMarkupLiterally)
{
    const QString message = QStringLiteral("<h1>Poruka</h1><a href=\"http://127.0.0.1:9/\">klik</a>");
    QList<std::pair<QString, Qt::TextFormat>> shown;
    // Each modal box is read and closed from the event loop it runs.
    QTimer closer;
    // The box blocks the start-up in an event loop of its own, so only something that loop runs
    // can close it. The timer looks every 20 ms.
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Text and format are noted before accept(), which lets the start-up go on and the box
            // go away.
            shown.append({box->text(), box->textFormat()});
            box->accept();
        }
    });
    // The timer must be running before the window is built, since the constructor returns only
    // after the box has been closed.
    closer.start();
    TStartedWindow started("[INFO]\r\nVerzija=v1.1\r\nPoruka=" + message.toUtf8() + "\r\n",
                           std::make_unique<TModalMessageBoxes>());
    // The version is current: the server's message is the only box.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].first, message);
    EXPECT_EQ(shown[0].second, Qt::PlainText);
}

// Error answers sent with status 200 whose first line looks like a section
// header by the reader's rules: none of them is a directory, so the good copy
// of an earlier start stays, with its list, news and no version notice.
TEST(HostileDirectoryLocalCopy, AnErrorAnswerThatLooksLikeASectionKeepsTheGoodCopy)
{
    const QByteArray good = "[INFO]\r\nVerzija=v1.1\r\nInfo=Dobre vijesti\r\n"
                            "[Kavora]\r\nKavora Pop=http://127.0.0.1:9/pop\r\n";
    // The three answers differ in form: an array with no line end, a log line that starts with a
    // date in brackets, and a section with keys of its own. The last shows that being well formed
    // is not enough to replace the copy.
    const QByteArray answers[] = {
        "[\"error\",\"no such file\"]",
        "[2024-05-01 12:00:00] error: lista.txt not found\n",
        "[Error]\r\nCode=404\r\nMessage=no such file\r\n",
    };
    for (const QByteArray& answer : answers) {
        SCOPED_TRACE(answer.toStdString());
        // The good copy is written before the start, as an earlier run would have left it.
        TStartedWindow started(answer, nullptr, [&](const QString& localCopy) { WriteBytes(localCopy, good); });
        EXPECT_EQ(ReadBytes(started.localCopy()), good);
        // The station can only have come from the earlier copy, as none of the answers contains
        // it.
        EXPECT_EQ(Captions(*started.radio->Lista), QStringList{QStringLiteral("Kavora Pop")});
        EXPECT_EQ(started.radio->Novosti->text(), QStringLiteral("Dobre vijesti"));
        EXPECT_TRUE(started.fakes.boxes->shown.isEmpty()) << started.fakes.boxes->shown.join('|').toStdString();
    }
}

// A link planted where the local copy goes: the file it points at is never
// written; the copy takes the link's place.
TEST(HostileDirectoryLocalCopy, PlantedLinkIsReplacedNotFollowed)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    {
        // The inner block closes the file, so its bytes are on disk before the start-up runs.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("untouched");
    }
    const QByteArray lista = "[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nKavora Pop=http://127.0.0.1:9/pop\r\n";
    // The link is made before the start and takes the place of an earlier copy. If it cannot be
    // made, the assertion leaves only this function, but the test is still marked as failed.
    TStartedWindow started(lista, nullptr,
                           [&](const QString& localCopy) { ASSERT_TRUE(QFile::link(victim, localCopy)); });
    const QString localCopy = started.localCopy();

    QFile victimFile(victim);
    ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(victimFile.readAll(), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo(localCopy).isSymLink());
    // The bytes are compared as well, because removing the link without storing the download would
    // also pass the check above.
    EXPECT_EQ(ReadBytes(localCopy), lista);
    EXPECT_EQ(Captions(*started.radio->Lista), QStringList{QStringLiteral("Kavora Pop")});
}

} // namespace
