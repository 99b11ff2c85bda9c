// The window from the keyboard alone: where the focus starts and where Tab
// takes it, Ctrl+Q, and the two links.
#include "support/ListRows.h"
#include "window/EffectLabel.h"
#include "window/PartnerSite.h"
#include "window/ActiveWindow.h"
#include "window/NewsTicker.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

namespace {

using KeyboardTest = ActiveWindow;

// The names of the widgets Tab (or Shift+Tab) visits from the focus, `count` presses.
QStringList Visits(TRadio& radio, int count, bool forward)
{
    QStringList visited;
    for (int i = 0; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* focus = QApplication::focusWidget();
        // The page's own widget counts as the page.
        visited << (focus != nullptr && radio.web->isAncestorOf(focus) ? radio.web->objectName()
                        : focus != nullptr                             ? focus->objectName()
                                                                       : QStringLiteral("(none)"));
    }
    return visited;
}

TEST_F(KeyboardTest, TheStationListHasTheFocusFirst) { EXPECT_EQ(QApplication::focusWidget(), radio->Lista); }

// The panels' orders, and within the region bar CRO before CG though CG
// stands left of it.
TEST_F(KeyboardTest, TabVisitsTheControlsInTheWindowsOrderAndShiftTabGoesBack)
{
    const QStringList forward = {"web", "PlayBTN", "StopBTN", "HideIT", "Lirovid", "BiH",  "CRO",
                                 "CG",  "MK",      "SLO",     "SRB",    "OSTALI",  "Logo", "Lista"};
    EXPECT_EQ(Visits(*radio, forward.size(), true), forward);

    QStringList back(forward.rbegin() + 1, forward.rend());
    back << "Lista";
    EXPECT_EQ(Visits(*radio, back.size(), false), back);
}

TEST_F(KeyboardTest, TabPassesOverTheHiddenStationPanel)
{
    // Space presses the focused HideIT button, which hides the Lijevi panel. In the full order
    // Logo and Lista come after OSTALI; with the panel hidden, Tab goes on to web and PlayBTN
    // instead.
    radio->HideIT->setFocus();
    QTest::keyClick(radio->HideIT, Qt::Key_Space);
    ASSERT_TRUE(radio->Lijevi->isHidden());
    radio->OSTALI->setFocus();
    EXPECT_EQ(Visits(*radio, 2, true), (QStringList{"web", "PlayBTN"}));
}

TEST_F(KeyboardTest, CtrlQClosesTheWindowThroughItsShutdown)
{
    // The second turn has the focus in the page's text field, which takes typed keys as its own,
    // and Ctrl+Q must still reach the window from there.
    for (QWidget* focus : {static_cast<QWidget*>(radio->Lista), static_cast<QWidget*>(page)}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        // The first turn leaves the window closed, so it is shown and made active again before the
        // next key.
        radio->show();
        radio->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(radio.get()));
        focus->setFocus();
        // Started by hand, so that an inactive ticker afterwards means it was stopped and not that
        // it never ran.
        radio->Scroller->start();
        // The fake player's count runs on over both turns, so each turn compares with the count it
        // began with.
        const int closesBefore = fakes.player->closes;
        QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(radio->isVisible());
        EXPECT_EQ(fakes.player->closes, closesBefore + 1) << "the player is closed";
        EXPECT_FALSE(radio->Scroller->isActive()) << "the ticker is stopped";
    }
}

TEST_F(KeyboardTest, QWithoutCtrlAndCtrlNLeaveTheWindowOpen)
{
    QTest::keyClick(radio->Lista, Qt::Key_Q);
    QTest::keyClick(radio->Lista, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(radio->isVisible());
    EXPECT_EQ(fakes.player->closes, 0);
}

TEST_F(KeyboardTest, LogoAndPartnerLinkOpenThePartnerSiteFromTheKeyboard)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},       {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Space, Qt::NoModifier, true},        {Qt::Key_A, Qt::NoModifier, false},
        {Qt::Key_Return, Qt::ControlModifier, false},
    };
    for (TClickLabel* link : {static_cast<TClickLabel*>(radio->Logo), static_cast<TClickLabel*>(radio->Lirovid)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(link->objectName().toStdString() + " key " + std::to_string(c.key));
            fakes.shell->opened.clear();
            link->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), link);
            QTest::keyClick(link, c.key, c.modifiers);
            EXPECT_EQ(fakes.shell->opened, c.opens ? QStringList{PartnerSiteAddress()} : QStringList{});
        }
    }
}

TEST_F(KeyboardTest, AScreenReaderCanPressEitherLink)
{
    for (QWidget* link : {static_cast<QWidget*>(radio->Logo), static_cast<QWidget*>(radio->Lirovid)}) {
        SCOPED_TRACE(link->objectName().toStdString());
        fakes.shell->opened.clear();
        // Assistive software presses a control through its accessible action, with no mouse or key
        // event, so the link has to offer that action by name and act on it.
        QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(link)->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(fakes.shell->opened.size(), 1);
    }
}

} // namespace

namespace {

// Enter (or the keypad's) and the Play button play the row the keyboard
// stands on, whether or not it is selected: right after start nothing is.
TEST_F(KeyboardTest, EnterAndPlayPlayTheCurrentRowSelectedOrNot)
{
    enum class TPress { Enter, KeypadEnter, PlayButton };
    const struct {
        const char* what;
        TPress press;
        int current; // -1: as the window starts
        bool selected;
        QString plays;
    } cases[] = {
        {"at start, Enter", TPress::Enter, -1, false, "http://127.0.0.1:9/prva"},
        {"the first row, keypad Enter", TPress::KeypadEnter, 0, false, "http://127.0.0.1:9/prva"},
        {"the second row, Enter", TPress::Enter, 1, false, "http://127.0.0.1:9/druga"},
        {"the second row selected, keypad Enter", TPress::KeypadEnter, 1, true, "http://127.0.0.1:9/druga"},
        {"the second row, Play", TPress::PlayButton, 1, false, "http://127.0.0.1:9/druga"},
        {"the first row selected, Play", TPress::PlayButton, 0, true, "http://127.0.0.1:9/prva"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(QApplication::focusWidget(), radio->Lista);
        if (c.current >= 0) {
            radio->Lista->clearSelection();
            const QModelIndex row = radio->Lista->model()->index(c.current, 0);
            radio->Lista->selectionModel()->setCurrentIndex(row,
                                                            c.selected ? QItemSelectionModel::ClearAndSelect
                                                                    | QItemSelectionModel::Rows
                                                                       : QItemSelectionModel::NoUpdate);
        }
        ASSERT_EQ(!radio->Lista->selectionModel()->hasSelection(), !c.selected);
        ASSERT_TRUE(radio->Lista->currentIndex().isValid());
        fakes.player->assigned.clear();
        switch (c.press) {
        case TPress::Enter:
            QTest::keyClick(radio->Lista, Qt::Key_Return);
            break;
        case TPress::KeypadEnter:
            QTest::keyClick(radio->Lista, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        // A click would take the focus from the list; the button's own signal does not.
        case TPress::PlayButton:
            radio->PlayBTN->click();
            break;
        }
        EXPECT_EQ(fakes.player->assigned, QStringList{c.plays});
        EXPECT_TRUE(CurrentIsSelected(*radio->Lista)) << "the row played is the selection";
    }
}

} // namespace

namespace {

// Enter and the keypad's Enter press the focused button as Space does: Play
// plays the current row, Stop stops, the toggle hides the station panel, a
// region button latches once its list is in. Ctrl+Enter presses nothing.
TEST_F(KeyboardTest, EnterPressesTheFocusedButtonAsSpaceDoes)
{
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } presses[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
    };
    const struct {
        QPushButton* button;
        std::function<bool()> done; // what its press did, once it is done
    } buttons[] = {
        {radio->PlayBTN, [&] { return fakes.player->assigned == QStringList{"http://127.0.0.1:9/prva"}; }},
        {radio->StopBTN, [&] { return fakes.player->stops == 1; }},
        {radio->HideIT, [&] { return radio->Lijevi->isHidden(); }},
        {radio->BiH, [&] { return radio->BiH->isChecked(); }},
        {radio->OSTALI, [&] { return radio->OSTALI->isChecked() && !radio->BiH->isChecked(); }},
    };
    // Play first: a region's list, once loaded, has no current row yet.
    for (const auto& b : buttons) {
        for (const auto& press : presses) {
            SCOPED_TRACE(std::string(press.what) + " on " + b.button->objectName().toStdString());
            fakes.player->assigned.clear();
            fakes.player->stops = 0;
            radio->Lijevi->show();
            for (QPushButton* region : radio->RegionButtons())
                region->setChecked(false);
            b.button->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), b.button);
            QSignalSpy clicked(b.button, &QAbstractButton::clicked);
            // Ctrl+Enter first: it presses nothing, so the one click seen is the key's.
            QTest::keyClick(b.button, Qt::Key_Return, Qt::ControlModifier);
            QTest::keyClick(b.button, press.key, press.modifiers);
            ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() >= 1; }));
            EXPECT_TRUE(QTest::qWaitFor(b.done));
            QApplication::processEvents();
            EXPECT_EQ(clicked.count(), 1);
        }
    }
}

} // namespace
