/*
 * Checks the splash shown while the station list loads: when it appears, what makes it go, and
 * when it reports that the listener closed it. ShowNow() brings up the window together with a busy
 * cursor for the whole application, and the two have to come and go together. Because that cursor
 * is global state, the tests also check that it is given back. The splash may leave because
 * another window appears, because Finish() is called or because the listener closes it, and only
 * the last of these emits Closed.
 */
#include "window/StartupSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

bool BusyCursorShown()
{
    // overrideCursor() is null when no override is set, so the pointer is tested before its shape
    // is read.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::BusyCursor;
}

} // namespace

TEST(StartupSplash, IsOnTheScreenUnderTheBusyCursorOnceShown)
{
    TStartupSplash splash;
    splash.ShowNow();
    // No event loop runs in between: the window and the cursor must be there when ShowNow()
    // returns.
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(BusyCursorShown());
    const auto* text = splash.findChild<QLabel*>(QStringLiteral("SplashText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Ucitavanje liste stanica..."));
}

// What the start-up shows next decides whether the splash stays.
TEST(StartupSplash, GivesWayToTheNextWindowOnly)
{
    struct TCase {
        const char* name;
        // The function returns the new window so that the caller keeps it alive during the checks.
        // It is given the splash for the case that needs a parent.
        std::function<std::unique_ptr<QWidget>(QWidget& splash)> show;
        bool splashStays;
    };
    const TCase cases[] = {
        {"the main window", [](QWidget&) { auto w = std::make_unique<QWidget>(); w->show(); return w; }, false},
        {"a message box",
         [](QWidget&) {
             auto box = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Kavora Radio"),
                                                      QStringLiteral("Poruka"));
             box->show();
             return std::unique_ptr<QWidget>(std::move(box));
         },
         false},
        {"a window built but not shown", [](QWidget&) { return std::make_unique<QWidget>(); }, true},
        {"a tooltip",
         [](QWidget&) {
             // A label without a parent is a window of its own, but its tooltip flag must keep it
             // from counting as the next window.
             auto tip = std::make_unique<QLabel>(QStringLiteral("tip"), nullptr, Qt::ToolTip);
             tip->show();
             return std::unique_ptr<QWidget>(std::move(tip));
         },
         true},
        {"a child of the splash",
         [](QWidget& splash) {
             // The splash owns this child and deletes it, so the function hands back no pointer.
             auto* child = new QLabel(QStringLiteral("more"), &splash);
             child->show();
             return std::unique_ptr<QWidget>();
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block destroys the splash before the cursor is checked. In the cases where
            // the splash stays, its destruction is all that gives the cursor back.
            TStartupSplash splash;
            splash.ShowNow();
            const auto other = c.show(splash);
            // Checked straight after the window is shown, so the splash has to give way at that
            // moment and not at some later turn of the event loop.
            EXPECT_EQ(splash.isVisible(), c.splashStays);
            EXPECT_EQ(BusyCursorShown(), c.splashStays);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is given back when the splash goes";
    }
}

// The listener's ways out of a start-up that waits for the server; the
// start-up's own end is none.
TEST(StartupSplash, SaysClosedWhenTheListenerClosesItOnly)
{
    struct TCase {
        const char* name;
        std::function<void(TStartupSplash&)> act;
        int closed;
        bool staysOpen;
    };
    // The first case closes the QWindow beneath the widget, the way a close from outside arrives.
    // Finish() hides the splash as well but must not count as closing, or the end of a normal
    // start-up would look like the listener leaving.
    const TCase cases[] = {
        {"the window manager's close", [](TStartupSplash& splash) { splash.windowHandle()->close(); }, 1, false},
        {"Ctrl+Q", [](TStartupSplash& splash) { QTest::keyClick(&splash, Qt::Key_Q, Qt::ControlModifier); }, 1, false},
        {"Q alone", [](TStartupSplash& splash) { QTest::keyClick(&splash, Qt::Key_Q); }, 0, true},
        {"giving way to the window", [](TStartupSplash& splash) { splash.Finish(); }, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TStartupSplash splash;
        const QSignalSpy closed(&splash, &TStartupSplash::Closed);
        splash.ShowNow();
        // The key presses need an active window, and windowHandle() is there only once the splash
        // has been shown, so every action waits for this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&splash));
        c.act(splash);
        EXPECT_EQ(closed.count(), c.closed);
        EXPECT_EQ(splash.isVisible(), c.staysOpen);
        EXPECT_EQ(BusyCursorShown(), c.staysOpen);
    }
}
