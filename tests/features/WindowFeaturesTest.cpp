// The features the program adds to the window (head start, announcer, volume
// keys) reach it through its signals and accessors alone: they work on the
// window as it stands, and once they end the window works on without them.
#include "support/ListRows.h"
#include "window/Accessibility.h"
#include "window/ActiveWindow.h"
#include "window/EffectLabel.h"

#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

using WindowFeaturesTest = ActiveWindow;

void PressRow(TRadio& radio, int row)
{
    QAbstractItemView& list = *radio.Lista;
    const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(WindowFeaturesTest, APressOnAStationOpensItAheadAndTheAnnouncerSaysTheStatusAndTheVolume)
{
    PressRow(*radio, 1);
    EXPECT_EQ(fakes.player->headStarts, QStringList{QStringLiteral("http://127.0.0.1:9/druga")});

    const auto* announcer = radio->Dno->findChild<TAnnouncer*>();
    ASSERT_NE(announcer, nullptr);
    radio->PlayBTN->click();
    EXPECT_EQ(announcer->accessibleName(), radio->Status->text());
    EXPECT_EQ(announcer->accessibleName(), QStringLiteral("Status: Kavora Radio pokusava otvoriti Kavora Druga.."));
    QTest::keyClick(radio->Lista, Qt::Key_Plus);
    EXPECT_EQ(announcer->accessibleName(), QStringLiteral("Jacina zvuka: 55%"));
}

TEST_F(WindowFeaturesTest, OnceTheyEndTheWindowWorksOnWithoutThem)
{
    features.reset();
    EXPECT_EQ(radio->Dno->findChild<TAnnouncer*>(), nullptr);
    PressRow(*radio, 0);
    EXPECT_TRUE(fakes.player->headStarts.isEmpty());
    QTest::keyClick(radio->Lista, Qt::Key_Plus);
    EXPECT_EQ(fakes.player->vol, 50);
    radio->PlayBTN->click();
    EXPECT_EQ(fakes.player->assigned, QStringList{QStringLiteral("http://127.0.0.1:9/prva")});
    EXPECT_EQ(radio->Status->text(), QStringLiteral("Status: Kavora Radio pokusava otvoriti Kavora Prva.."));
}

} // namespace
