// The volume from the keyboard and the wheel over the bottom bar, on a fake
// player, and the steps behind them.
#include "support/ListRows.h"
#include "playback/VolumeControl.h"
#include "window/EffectLabel.h"
#include "window/VolumeInput.h"
#include "window/ActiveWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>
#include <climits>

namespace {

using VolumeTest = ActiveWindow;

// Reads the text as HTML without a check, where a bare newline would collapse into a space. A
// two-line result therefore needs a real markup break in the tooltip.
QString ShownToolTip(const QString& toolTip)
{
    QTextDocument shown;
    shown.setHtml(toolTip);
    return shown.toPlainText();
}

// Sends one wheel turn to the middle of the widget. 120 units are one notch, and a positive value
// steps the volume up. sendEvent delivers at once, so the volume can be checked right after the
// call.
void Wheel(QWidget* over, int angleDelta)
{
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
}

// One step is five points, and the result is cut to 0..100: 98 and one step give 100, not 103.
// INT_MAX and INT_MIN steps must land on the ends too, though five times either does not fit an
// int.
TEST(VolumeSteps, StepsOfFiveHeldWithinTheScale)
{
    const struct {
        int volume, steps, expected;
    } cases[] = {
        {50, 1, 55}, {50, -1, 45}, {50, 0, 50},        {98, 1, 100},     {100, 1, 100},
        {3, -1, 0},  {0, -1, 0},   {50, INT_MAX, 100}, {50, INT_MIN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SteppedVolume(c.volume, c.steps), c.expected) << c.volume << " by " << c.steps;
}

TEST(VolumeSteps, WheelPartsOfANotchAddUpAndATurnBackDropsThem)
{
    const struct {
        const char* name;
        std::vector<int> deltas;
        std::vector<int> steps; // after each delta
    } cases[] = {
        {"notches", {120, -120, 240}, {1, -1, 2}},
        {"half notches", {60, 60, 60, 60}, {0, 1, 0, 1}},
        {"touchpad", {15, 15, 15, 15, 15, 15, 15, 15}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"back before a whole notch", {90, -60, -60}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Passed by reference, it carries the unused part of a notch between calls, so each case
        // starts with its own zero. In the last case 90 is kept, the first -60 drops it and leaves
        // -60, and the second completes -120, one step down. Merely summing would end at -30 with
        // no step.
        int remainder = 0;
        std::vector<int> steps;
        for (int delta : c.deltas)
            steps.push_back(VolumeStepsForWheel(delta, remainder));
        EXPECT_EQ(steps, c.steps);
    }
}

TEST_F(VolumeTest, PlusAndMinusKeysStepTheVolumeWhereverTheFocusIs)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int change;
    } cases[] = {
        {Qt::Key_Plus, Qt::NoModifier, 5},       {Qt::Key_Minus, Qt::NoModifier, -5},
        {Qt::Key_Plus, Qt::ShiftModifier, 5},    {Qt::Key_Plus, Qt::KeypadModifier, 5},
        {Qt::Key_Minus, Qt::KeypadModifier, -5}, {Qt::Key_Plus, Qt::ControlModifier, 0},
        {Qt::Key_Minus, Qt::AltModifier, 0},     {Qt::Key_Equal, Qt::NoModifier, 0},
    };
    ASSERT_EQ(fakes.player->vol, 50) << "the start value";
    for (QWidget* focus : std::initializer_list<QWidget*>{radio->Lista, radio->PlayBTN, radio->BiH, radio->Lirovid}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(focus->objectName().toStdString() + " key " + std::to_string(c.key) + " modifiers "
                         + std::to_string(c.modifiers.toInt()));
            // Set directly on the fake, so no case builds on the one before and none reaches the
            // ends of the scale.
            fakes.player->vol = 50;
            focus->setFocus();
            QTest::keyClick(focus, c.key, c.modifiers);
            EXPECT_EQ(fakes.player->vol, 50 + c.change);
        }
    }
}

TEST_F(VolumeTest, KeysTypedIntoTheWebPageAreThePagesOwn)
{
    page->setFocus();
    for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::KeypadModifier}) {
        QTest::keyClick(page, Qt::Key_Plus, modifiers);
        EXPECT_EQ(fakes.player->vol, 50);
        QTest::keyClick(page, Qt::Key_Minus, modifiers);
        EXPECT_EQ(fakes.player->vol, 50);
    }
    // Both keys arrived under both modifiers, so the page got them as text and they were not
    // merely ignored.
    EXPECT_EQ(page->text(), QStringLiteral("+-+-"));
}

// From 50, ten presses reach 100 and the other two must change nothing. Down again, twenty reach 0
// and five are left over.
TEST_F(VolumeTest, TheVolumeStopsAtEitherEndAndTheTooltipFollowsIt)
{
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(radio->Lista, Qt::Key_Plus);
    EXPECT_EQ(fakes.player->vol, 100);
    EXPECT_EQ(ShownToolTip(radio->Status->toolTip()), QStringLiteral("Jacina zvuka: 100%"));

    fakes.player->SetTitle(QStringLiteral("Pjesma - Izvodjac"));
    for (int i = 0; i < 25; ++i)
        QTest::keyClick(radio->Lista, Qt::Key_Minus);
    EXPECT_EQ(fakes.player->vol, 0);
    EXPECT_EQ(ShownToolTip(radio->Status->toolTip()), QStringLiteral("Pjesma - Izvodjac\nJacina zvuka: 0%"));
}

// Each row's deltas add up to whole notches, so no remainder is left to spill into the next
// widget. PlayBTN, for example, takes two notches down: 50 - 2 * 5 = 40.
TEST_F(VolumeTest, TheWheelOverTheBottomBarStepsTheVolume)
{
    const struct {
        const char* over;
        std::vector<int> deltas;
        int volume;
    } cases[] = {
        {"Dno", {120}, 55},        {"PlayBTN", {-120, -120}, 40}, {"Status", {240}, 60},
        {"Lirovid", {60, 60}, 55}, {"Lista", {120}, 50}, // the list scrolls
        {"BiH", {120}, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.over);
        fakes.player->vol = 50;
        QWidget* over = radio->findChild<QWidget*>(QString::fromLatin1(c.over));
        // Stops the test here, because Wheel reads the widget's size without a null check.
        ASSERT_NE(over, nullptr);
        for (int delta : c.deltas)
            Wheel(over, delta);
        EXPECT_EQ(fakes.player->vol, c.volume);
    }
}

} // namespace
