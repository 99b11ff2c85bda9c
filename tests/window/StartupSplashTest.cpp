/*
 * Drives the start-up splash through its life: put up together with a busy cursor, kept while
 * other windows come and go, and taken down by the start-up, a message box, the listener or its
 * own destructor. Window and cursor are checked side by side, since one could go without the
 * other. The override cursor belongs to the whole application, so a splash that failed to give it
 * back would also disturb the tests after it.
 */
#include "window/StartupSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Looks at the top of Qt's stack of override cursors, which is null when nothing has set one.
bool BusyCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::BusyCursor;
}

} // namespace

TEST(StartupSplash, IsOnTheScreenUnderTheBusyCursorOnceShown)
{
    TStartupSplash splash;
    // No event loop runs between this call and the checks, so window and cursor must both be up
    // when it returns.
    splash.ShowNow();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(BusyCursorShown());
    const auto* text = splash.findChild<QLabel*>(QStringLiteral("SplashText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Ucitavanje liste stanica..."));
}

// Boxes that note whether the splash was still up when each was shown.
class TBoxesSeeingTheSplash : public TMessageBoxes {
public:
    // Keeps a reference, so the list must outlive the boxes; `splash` must be set before the first
    // box, as Note dereferences it unchecked.
    explicit TBoxesSeeingTheSplash(QStringList& seen) : seen_(seen) {}
    void ShowMessage(const QString& text, TClosed closed = {}) override { Note(text, closed); }
    void ShowError(const QString& text, TClosed closed = {}) override { Note(text, closed); }
    void CloseAll() override {}
    QWidget* splash = nullptr;

private:
    void Note(const QString& text, const TClosed& closed)
    {
        // Either leftover, window or cursor, adds the suffix: a bare "Poruka" means both were
        // gone.
        seen_ << text + (splash->isVisible() || BusyCursorShown() ? QStringLiteral(" over the splash") : QString());
        // Answers at once, as if the box had been dismissed; the default callback is empty and
        // must not be called.
        if (closed)
            closed();
    }
    QStringList& seen_;
};

// The splash goes when the start-up says so, and at the latest with itself;
// another window shown meanwhile leaves it up.
TEST(StartupSplash, StaysUntilTheStartUpClosesIt)
{
    struct TCase {
        const char* name;
        std::function<void(TStartupSplash& splash)> then;
        bool splashStays;
    };
    const TCase cases[] = {
        {"the start-up closes it", [](TStartupSplash& splash) { splash.Finish(); }, false},
        {"and again",
         [](TStartupSplash& splash) {
             splash.Finish();
             splash.Finish();
         },
         false},
        {"a window is shown meanwhile",
         [](TStartupSplash&) {
             // Destroyed when the lambda returns, so the splash has to survive this window's going
             // as well as its showing.
             QWidget other;
             other.show();
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope destroys the splash before the last check, so the case where it
            // stays up tests the destructor's clean-up.
            TStartupSplash splash;
            splash.ShowNow();
            c.then(splash);
            EXPECT_EQ(splash.isVisible(), c.splashStays);
            EXPECT_EQ(BusyCursorShown(), c.splashStays);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is given back when the splash goes";
    }
}

// The start-up's message boxes come before the main window: the splash is
// gone before the first of them shows, a message or an error alike.
TEST(StartupSplash, GivesWayToTheStartUpsMessageBoxes)
{
    const std::function<void(TMessageBoxes&)> shows[] = {
        [](TMessageBoxes& boxes) { boxes.ShowMessage(QStringLiteral("Poruka")); },
        [](TMessageBoxes& boxes) { boxes.ShowError(QStringLiteral("Greska")); },
    };
    for (const auto& show : shows) {
        QStringList seen;
        TStartupSplash splash;
        auto inner = std::make_unique<TBoxesSeeingTheSplash>(seen);
        // Set before the move below, which leaves `inner` null.
        inner->splash = &splash;
        TBoxesAfterSplash boxes(std::move(inner), splash);
        splash.ShowNow();
        show(boxes);
        // The second box finds the splash already gone and must still get through with the same
        // text.
        show(boxes);
        ASSERT_EQ(seen.size(), 2);
        EXPECT_FALSE(seen[0].endsWith(QStringLiteral(" over the splash"))) << seen[0].toStdString();
        EXPECT_EQ(seen[1], seen[0]);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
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
        // The key cases need the focus, so wait until the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&splash));
        c.act(splash);
        EXPECT_EQ(closed.count(), c.closed);
        EXPECT_EQ(splash.isVisible(), c.staysOpen);
        EXPECT_EQ(BusyCursorShown(), c.staysOpen);
    }
}
