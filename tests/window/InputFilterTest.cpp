/*
 * Checks which events ShouldDropEvent holds back, by handing it made-up key and mouse events
 * together with the object they are meant for and the web pane. A table pairs each event with the
 * widgets where it is dropped and those where it passes, and one loop runs it over a small widget
 * tree. No event is sent through Qt, so the answers depend on the arguments alone.
 */
#include "support/Fakes.h"
#include "window/InputFilter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

std::unique_ptr<QEvent> Key(Qt::Key key, Qt::KeyboardModifiers modifiers, QEvent::Type type = QEvent::KeyPress)
{
    return std::make_unique<QKeyEvent>(type, key, modifiers);
}

std::unique_ptr<QEvent> Mouse(QEvent::Type type, Qt::MouseButton button)
{
    // Qt reports the buttons still down after the event, so a release carries none while a press
    // or double click includes its own.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), button, held, Qt::NoModifier);
}

// A window with a list beside the web pane; the pane's page has a child of
// its own and owns a pop-up window, as an engine's drop-down would be.
struct TWindow {
    TWindow()
    {
        list = new QWidget(&window);
        pane = new TFakeWebPane(&window);
        deep = new QWidget(pane->page);
        // Its parent is the page, but the flag makes it a window of its own, so the table can tell
        // being owned by the page from lying inside it.
        popup = new QWidget(pane->page, Qt::Popup);
    }
    QWidget* Target(const std::string& name)
    {
        const std::map<std::string, QWidget*> targets = {{"window", &window},  {"list", list}, {"pane", pane},
                                                         {"page", pane->page}, {"deep", deep}, {"popup", popup}};
        // A mistyped name in the table throws here instead of passing a null target to the filter.
        return targets.at(name);
    }
    // Owns the widgets made in the constructor through Qt's parent links, so the pointers below
    // need no delete.
    QWidget window;
    QWidget* list;
    TFakeWebPane* pane;
    QWidget* deep;
    QWidget* popup;
};

struct TCase {
    const char* what;
    // Makes a new event for each check; a unique_ptr held here could not be copied out of the list
    // that fills kCases.
    std::function<std::unique_ptr<QEvent>()> event;
    std::vector<std::string> dropped; // targets where it is dropped
    std::vector<std::string> passed;  // targets where it passes
};

// Ctrl with N is dropped whatever other modifier is held, but only as a press. Right presses are
// dropped on the page and its child, not on the pane itself. The double click has its own row
// because Qt sends it in place of the second press.
const std::vector<TCase> kCases = {
    {"Ctrl+N",
     [] { return Key(Qt::Key_N, Qt::ControlModifier); },
     {"window", "list", "pane", "page", "deep", "popup"},
     {}},
    {"Ctrl+Shift+N", [] { return Key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); }, {"list", "page"}, {}},
    {"Ctrl+Alt+N", [] { return Key(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier); }, {"list", "page"}, {}},
    {"N", [] { return Key(Qt::Key_N, Qt::NoModifier); }, {}, {"list", "page"}},
    {"Shift+N", [] { return Key(Qt::Key_N, Qt::ShiftModifier); }, {}, {"list", "page"}},
    {"Ctrl+M", [] { return Key(Qt::Key_M, Qt::ControlModifier); }, {}, {"list", "page"}},
    {"Ctrl+N released", [] { return Key(Qt::Key_N, Qt::ControlModifier, QEvent::KeyRelease); }, {}, {"list", "page"}},
    {"right press",
     [] { return Mouse(QEvent::MouseButtonPress, Qt::RightButton); },
     {"page", "deep"},
     {"window", "list", "pane", "popup"}},
    {"right double click",
     [] { return Mouse(QEvent::MouseButtonDblClick, Qt::RightButton); },
     {"page", "deep"},
     {"list", "pane"}},
    {"right release", [] { return Mouse(QEvent::MouseButtonRelease, Qt::RightButton); }, {}, {"list", "page", "deep"}},
    {"left press", [] { return Mouse(QEvent::MouseButtonPress, Qt::LeftButton); }, {}, {"list", "page"}},
    {"middle press", [] { return Mouse(QEvent::MouseButtonPress, Qt::MiddleButton); }, {}, {"list", "page"}},
};

TEST(InputFilter, DropsCtrlNEverywhereAndRightPressesBelowThePane)
{
    TWindow window;
    for (const TCase& c : kCases) {
        for (const std::string& target : c.dropped)
            EXPECT_TRUE(ShouldDropEvent(window.Target(target), c.event().get(), window.pane))
                << c.what << " on " << target;
        for (const std::string& target : c.passed)
            EXPECT_FALSE(ShouldDropEvent(window.Target(target), c.event().get(), window.pane))
                << c.what << " on " << target;
    }
}

// A right press needs both a widget and a pane to be dropped, while Ctrl+N needs neither: the last
// check drops it on a plain object with a null pane.
TEST(InputFilter, ObjectsThatAreNoWidgetsAndAMissingPaneLetRightPressesPass)
{
    TWindow window;
    QObject plain;
    const auto press = Mouse(QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_FALSE(ShouldDropEvent(&plain, press.get(), window.pane));
    EXPECT_FALSE(ShouldDropEvent(window.pane->page, press.get(), nullptr));
    const auto ctrlN = Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(ShouldDropEvent(&plain, ctrlN.get(), nullptr));
}

} // namespace
