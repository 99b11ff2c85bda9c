#include "directory/StationList.h"
#include "support/Fakes.h"
#include "support/ListRows.h"
#include "Main.h"
#include "playback/Player.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>

#include "window/EffectLabel.h"

namespace {

const QString kFixture = QStringLiteral(KAVORA_WINDOW_FIXTURES "/lista.dat");

// A region long enough that its load takes many batches: some 75 ms of rows here.
constexpr int kLongRegion = 500000;

class StationListTest : public ::testing::Test {
protected:
    std::unique_ptr<TRadio> Start(const QByteArray& localCopy)
    {
        WriteBytes(Path(), localCopy);
        return StartedRadio(FakePlatform(Path(), fakes));
    }
    QString Path() const { return dir.filePath(QStringLiteral("lista.dat")); }

    QTemporaryDir dir;
    TFakes fakes;
};

QByteArray Entries(const char* section, int count)
{
    QByteArray bytes = QByteArray("[") + section + "]\r\n";
    for (int i = 0; i < count; ++i)
        bytes += QByteArray("Radio ") + section + ' ' + QByteArray::number(i) + "=http://127.0.0.1:1/"
            + QByteArray::number(i) + "\r\n";
    return bytes;
}

} // namespace

// A double click of the real list with each mouse button, on a station row
// and on a link row: only the left button's plays or opens.
TEST_F(StationListTest, OnlyTheLeftButtonsDoubleClickActivatesARow)
{
    struct TCase {
        Qt::MouseButton button;
        bool activates;
    };
    const TCase cases[] = {{Qt::LeftButton, true}, {Qt::RightButton, false}, {Qt::MiddleButton, false}};
    const auto radio = Start(ReadBytes(kFixture));
    radio->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(radio.get()));
    const QModelIndex station = RowWithCaption(*radio->Lista, QStringLiteral("Kavora Pop"));
    const QModelIndex link = RowWithCaption(*radio->Lista, QString(QChar(0x2022)) + QStringLiteral(" Portal"));
    ASSERT_TRUE(station.isValid());
    ASSERT_TRUE(link.isValid());

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.button);
        fakes.player->assigned.clear();
        fakes.shell->opened.clear();
        for (const QModelIndex& row : {station, link}) {
            // Through the window, as the desktop delivers them: press, release,
            // press, double click, release.
            const QPoint at = radio->Lista->viewport()->mapTo(radio.get(), radio->Lista->visualRect(row).center());
            QTest::mouseDClick(radio->windowHandle(), c.button, Qt::NoModifier, at);
            // Whatever the button, the row under it is the selected one.
            EXPECT_EQ(radio->Lista->currentIndex(), row);
        }
        EXPECT_EQ(fakes.player->assigned,
                  c.activates ? QStringList{QStringLiteral("http://127.0.0.1:1/pop.mp3")} : QStringList{});
        EXPECT_EQ(fakes.shell->opened,
                  c.activates ? QStringList{QStringLiteral("http://portal.example/")} : QStringList{});
    }
}

// A name of 4 MiB: the row shows its first characters and "…", the status
// line and the desktop's media controls (the current station's name) get
// the same cut name, and the local copy keeps the whole name.
TEST_F(StationListTest, AHugeStationNameIsCutForTheScreenOnly)
{
    const QByteArray name = "Radio " + QByteArray(4 << 20, 'x');
    const QByteArray copy = "[Kavora]\r\n" + name + "=http://127.0.0.1:1/huge\r\nKratki=http://127.0.0.1:1/k\r\n";
    const auto radio = Start(copy);
    ASSERT_EQ(RowCount(*radio->Lista), 2);
    const QString shown = CaptionAt(*radio->Lista, 0);
    EXPECT_EQ(shown.size(), kMaxCaptionLength);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(shown.chopped(1), QString::fromLatin1(name.left(kMaxCaptionLength - 1)));
    EXPECT_EQ(AddressAt(*radio->Lista, 0), QStringLiteral("http://127.0.0.1:1/huge"));
    EXPECT_EQ(CaptionAt(*radio->Lista, 1), QStringLiteral("Kratki"));

    MakeCurrent(*radio->Lista, 0);
    radio->PlayBTN->click();
    EXPECT_EQ(fakes.player->url, QStringLiteral("http://127.0.0.1:1/huge"));
    EXPECT_EQ(radio->FRadio->Status().stationName, shown);
    fakes.player->Report(TPlayState::Playing, 128000);
    EXPECT_EQ(radio->Status->text(),
              QStringLiteral("Status: Slusate ") + shown + QStringLiteral(" sa brzinom od 128 Kbit/s.."));
    EXPECT_EQ(ReadBytes(Path()), copy);
}

namespace {

// Runs the event loop for `turns` turns: as many ticks of a zero-interval
// timer, as the list's loader gets.
void RunEventLoopTurns(int turns)
{
    QEventLoop loop;
    QTimer turn;
    turn.setInterval(0);
    int fired = 0;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (++fired == turns)
            loop.quit();
    });
    turn.start();
    loop.exec();
}

} // namespace

// A long load: Load returns at once (a file this long is read in steps
// too), the rows come one batch per turn of the event loop, and the window's
// own events run between them. Only the whole list runs what the load was to
// do when whole.
TEST_F(StationListTest, ALongLoadAddsItsRowsBatchByBatchBetweenTheWindowsEvents)
{
    WriteBytes(Path(), Entries("BiH", kLongRegion) + Entries("SRB", 3));
    TStationListModel list;
    QItemSelectionModel selection(&list);
    TStationList stations(list, selection, Path());
    int wholes = 0;
    int loaded = 0;
    QObject::connect(&stations, &TStationList::Loaded, [&] { ++loaded; });
    QList<int> rowsSeenByTheWindow;
    QTimer window; // stands for the ticker and the clicks
    window.setInterval(0);
    QObject::connect(&window, &QTimer::timeout, [&] { rowsSeenByTheWindow << list.RowCount(); });
    window.start();

    stations.Load({"BiH", "SRB"}, [&] { ++wholes; });
    const int rowsAtReturn = list.RowCount();
    EXPECT_LT(rowsAtReturn, kLongRegion);
    EXPECT_EQ(wholes, 0);
    ASSERT_TRUE(SpinUntil([&] { return loaded > 0; }, 30000));
    window.stop();

    ASSERT_EQ(list.RowCount(), kLongRegion + 3);
    EXPECT_EQ(list.Row(kLongRegion).caption, QStringLiteral("Radio SRB 0"));
    EXPECT_EQ(wholes, 1);
    EXPECT_EQ(loaded, 1);
    // The window ran while the list was partly filled, more than once.
    const auto partly = std::count_if(rowsSeenByTheWindow.begin(), rowsSeenByTheWindow.end(),
                                      [](int rows) { return rows > 0 && rows < kLongRegion + 3; });
    EXPECT_GE(partly, 2) << rowsSeenByTheWindow.size() << " turns";
}

// Clicks that come while a long load runs: each load takes the running one's
// place right there, in the click's own turn of the event loop, and the load
// replaced never finishes, nor does what it was to do when whole.
TEST_F(StationListTest, ANewerLoadReplacesTheRunningOneAtOnce)
{
    WriteBytes(Path(), Entries("BiH", kLongRegion) + Entries("SRB", 3));
    TStationListModel list;
    QItemSelectionModel selection(&list);
    TStationList stations(list, selection, Path());
    QStringList ran;
    int loaded = 0;
    QObject::connect(&stations, &TStationList::Loaded, [&] { ++loaded; });

    int rowsWhenClicked = -1;
    bool firstRunningWhenClicked = false;
    int rowsAfterTheClicks = -1;
    QTimer::singleShot(0, [&] {
        rowsWhenClicked = list.RowCount();
        firstRunningWhenClicked = ran.isEmpty() && loaded == 0;
        // Two clicks in one turn of the event loop: a long load, then a short
        // one, from a file short enough to be read in one step (the server's
        // file of a later start), so its list is whole before its click returns.
        stations.Load({"BiH"}, [&] { ran << QStringLiteral("older click"); });
        WriteBytes(Path(), Entries("SRB", 3));
        stations.Load({"SRB"}, [&] { ran << QStringLiteral("newer click"); });
        rowsAfterTheClicks = list.RowCount();
        ran << QStringLiteral("clicks returned");
    });
    stations.Load({"BiH"}, [&] { ran << QStringLiteral("first"); });
    ASSERT_TRUE(SpinUntil([&] { return loaded > 0; }, 60'000));

    ASSERT_TRUE(firstRunningWhenClicked); // the clicks came during the first load
    ASSERT_LT(rowsWhenClicked, kLongRegion);
    EXPECT_EQ(rowsAfterTheClicks, 3); // a short list is whole before its click returns
    EXPECT_EQ(ran, (QStringList{QStringLiteral("newer click"), QStringLiteral("clicks returned")}));
    EXPECT_EQ(loaded, 1);
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.Row(0).caption, QStringLiteral("Radio SRB 0"));

    // Nothing of the loads replaced comes later.
    RunEventLoopTurns(20);
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_EQ(ran.size(), 2);
}

TEST_F(StationListTest, ClosingTheWindowDuringALoadStopsIt)
{
    const auto radio = Start(Entries("BiH", kLongRegion));
    ASSERT_EQ(RowCount(*radio->Lista), kLongRegion);
    int loaded = 0;
    QObject::connect(radio.get(), &TRadio::ListLoaded, [&] { ++loaded; });
    radio->BiH->click();
    const int rowsWhenClosed = RowCount(*radio->Lista);
    ASSERT_LT(rowsWhenClosed, kLongRegion); // still loading
    radio->close();
    RunEventLoopTurns(20);
    EXPECT_EQ(RowCount(*radio->Lista), rowsWhenClosed);
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(radio->BiH->isChecked()) << "a load that never finished latches nothing";
}

// A region button is latched once its list is in, so the latched button
// always names the list shown; a click whose load is replaced latches nothing.
TEST_F(StationListTest, ARegionButtonLatchesWhenItsListIsIn)
{
    const auto radio = Start(Entries("SRB", 3) + Entries("BiH", kLongRegion) + Entries("CG", 2));
    int loaded = 0;
    QObject::connect(radio.get(), &TRadio::ListLoaded, [&] { ++loaded; });
    // A list of this file may come in steps, however short: its file is long.
    radio->SRB->click();
    ASSERT_TRUE(SpinUntil([&] { return loaded == 1; }, 30000));
    EXPECT_EQ(RowCount(*radio->Lista), 3);
    EXPECT_TRUE(radio->SRB->isChecked());

    radio->BiH->click();
    EXPECT_TRUE(radio->SRB->isChecked()) << "the list shown is still filling";
    EXPECT_FALSE(radio->BiH->isChecked());
    ASSERT_TRUE(SpinUntil([&] { return loaded == 2; }, 30000));
    EXPECT_EQ(RowCount(*radio->Lista), kLongRegion);
    EXPECT_TRUE(radio->BiH->isChecked());
    EXPECT_FALSE(radio->SRB->isChecked());

    radio->SRB->click();
    radio->BiH->click(); // each replaced by the next click before its list is in
    radio->CG->click();
    ASSERT_TRUE(SpinUntil([&] { return loaded == 3; }, 30000));
    EXPECT_EQ(RowCount(*radio->Lista), 2);
    for (QPushButton* button : radio->RegionButtons())
        EXPECT_EQ(button->isChecked(), button == radio->CG) << button->objectName().toStdString();
    RunEventLoopTurns(20);
    EXPECT_EQ(loaded, 3);
    EXPECT_TRUE(radio->CG->isChecked());

    // From a short file, a short list is in at once, latched within its click.
    WriteBytes(Path(), Entries("SRB", 3) + Entries("CG", 2));
    radio->SRB->click();
    EXPECT_EQ(loaded, 4);
    EXPECT_EQ(RowCount(*radio->Lista), 3);
    EXPECT_TRUE(radio->SRB->isChecked());
    EXPECT_FALSE(radio->CG->isChecked());
}
