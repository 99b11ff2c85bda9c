#include "directory/StationList.h"
#include "support/Fakes.h"
#include "Main.h"
#include "playback/Player.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "window/EffectLabel.h"

namespace {

const QString kFixture = QStringLiteral(KAVORA_WINDOW_FIXTURES "/lista.dat");

class StationListTest : public ::testing::Test {
protected:
    std::unique_ptr<TRadio> Start(const QByteArray& localCopy)
    {
        WriteBytes(Path(), localCopy);
        return std::make_unique<TRadio>(FakePlatform(Path(), fakes));
    }
    QString Path() const { return dir.filePath(QStringLiteral("lista.dat")); }

    QTemporaryDir dir;
    TFakes fakes;
};

QTreeWidgetItem* RowWithCaption(const QTreeWidget& list, const QString& caption)
{
    const QList<QTreeWidgetItem*> found = list.findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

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
    QTreeWidgetItem* station = RowWithCaption(*radio->Lista, QStringLiteral("Kavora Pop"));
    QTreeWidgetItem* link = RowWithCaption(*radio->Lista, QString(QChar(0x2022)) + QStringLiteral(" Portal"));
    ASSERT_NE(station, nullptr);
    ASSERT_NE(link, nullptr);

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.button);
        fakes.player->assigned.clear();
        fakes.shell->opened.clear();
        for (QTreeWidgetItem* row : {station, link}) {
            // Through the window, as the desktop delivers them: press, release,
            // press, double click, release.
            const QPoint at = radio->Lista->viewport()->mapTo(radio.get(), radio->Lista->visualItemRect(row).center());
            QTest::mouseDClick(radio->windowHandle(), c.button, Qt::NoModifier, at);
            // Whatever the button, the row under it is the selected one.
            EXPECT_EQ(radio->Lista->currentItem(), row);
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
    ASSERT_EQ(radio->Lista->topLevelItemCount(), 2);
    QTreeWidgetItem* row = radio->Lista->topLevelItem(0);
    const QString shown = row->text(0);
    EXPECT_EQ(shown.size(), kMaxCaptionLength);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(shown.chopped(1), QString::fromLatin1(name.left(kMaxCaptionLength - 1)));
    EXPECT_EQ(row->text(1), QStringLiteral("http://127.0.0.1:1/huge"));
    EXPECT_EQ(radio->Lista->topLevelItem(1)->text(0), QStringLiteral("Kratki"));

    radio->Lista->setCurrentItem(row);
    radio->PlayBTN->click();
    EXPECT_EQ(fakes.player->url, QStringLiteral("http://127.0.0.1:1/huge"));
    EXPECT_EQ(radio->CurrentStationName, shown);
    fakes.player->Report(PlayState::Playing, 128000);
    EXPECT_EQ(radio->Status->text(),
              QStringLiteral("Status: Slusate ") + shown + QStringLiteral(" sa brzinom od 128 Kbit/s.."));
    EXPECT_EQ(ReadBytes(Path()), copy);
}

// Region clicks that come while a long load is running: none of them runs
// inside the load it interrupts. The load gives way after its batch, and
// only the newest click's load runs, once the interrupted one has returned.
TEST_F(StationListTest, ANewerLoadStartsOnlyAfterTheRunningOneHasUnwound)
{
    WriteBytes(Path(), Entries("BiH", 50000) + Entries("SRB", 3));
    QTreeWidget list;
    TStationList stations(list, {}, Path());

    bool inClick = false;
    QStringList ran; // each step, and whether it ran inside the click's handler
    const auto step = [&](const QString& what) {
        return std::function<void()>([&, what] { ran << what + (inClick ? QStringLiteral(", inside") : QString()); });
    };
    int rowsWhenInterrupted = -1;
    QTimer::singleShot(0, [&] {
        inClick = true;
        rowsWhenInterrupted = list.topLevelItemCount();
        // Two clicks in one turn of the event loop: the second wins.
        stations.Load({step(QStringLiteral("older click")), "SRB"});
        stations.Load({"SRB", step(QStringLiteral("newer click"))});
        inClick = false;
        ran << QStringLiteral("clicks returned");
    });
    stations.Load({step(QStringLiteral("first, before")), "BiH", step(QStringLiteral("first, after"))});

    ASSERT_GE(rowsWhenInterrupted, 0);
    ASSERT_LT(rowsWhenInterrupted, 50000); // the clicks came during the first load
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first, before"), QStringLiteral("clicks returned"),
                                QStringLiteral("newer click")}));
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("Radio SRB 0"));

    // Idle again: the next load runs at once.
    stations.Load({step(QStringLiteral("later"))});
    EXPECT_EQ(ran.last(), QStringLiteral("later"));
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

TEST_F(StationListTest, ClosingTheWindowDuringALoadStopsIt)
{
    const auto radio = Start(Entries("BiH", 50000));
    ASSERT_EQ(radio->Lista->topLevelItemCount(), 50000);
    QTimer::singleShot(0, radio.get(), [&] { radio->close(); });
    radio->BiH->click();
    EXPECT_GT(radio->Lista->topLevelItemCount(), 0);
    EXPECT_LT(radio->Lista->topLevelItemCount(), 50000);
}
