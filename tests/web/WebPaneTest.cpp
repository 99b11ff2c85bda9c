// The web pane on the real engine inside the window, against pages served on
// 127.0.0.1: the body border after each navigation, the input filter as the
// page and the list feel it, and new-window requests.
#include "support/ListRows.h"
#include "support/Fakes.h"
#include "Main.h"
#include "web/PageBorderStyle.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"
#include "support/Wait.h"
#include "web/WebEnginePane.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <csignal>
#include <gtest/gtest.h>
#include <string_view>

namespace {

const QString kPages = QStringLiteral(KAVORA_WEB_PAGES);

// The value of a script in the page's own world.
QVariant Evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool answered = false;
    page->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& value) {
        result = value;
        answered = true;
    });
    EXPECT_TRUE(SpinUntil([&] { return answered; }, 10000)) << script.toStdString();
    return result;
}

// A list of addresses as one line, for a readable failure.
std::string Listed(const QStringList& addresses) { return addresses.join(QLatin1Char(' ')).toStdString(); }

// Counts the events of some types that reach one object.
class TArrivals : public QObject {
public:
    explicit TArrivals(QObject* target) { target->installEventFilter(this); }
    int rightPresses = 0;
    int rightReleases = 0;
    int nPresses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            ++rightPresses;
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            ++rightReleases;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_N)
            ++nPresses;
        return false;
    }
};

// Warnings and errors the engine reports from page scripts.
QStringList scriptErrors;
void CollectScriptErrors(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && context.category == QByteArrayLiteral("js"))
        scriptErrors << message;
}

class WebPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Started());
        const QString localCopy = dir.filePath(QStringLiteral("lista.dat"));
        WriteBytes(localCopy, kDirectory);
        fakes.navigateThrows = false;
        TRadioPlatform platform = FakePlatform(localCopy, fakes, server.Url());
        platform.MakeWebPane = [this](QWidget* parent) -> TWebPane* { return pane = new TWebEnginePane(parent); };
        fakes.transfer->answer = [](const QString&, QIODevice& sink) {
            sink.write(kDirectory);
            TTransferOutcome outcome;
            outcome.complete = true;
            outcome.httpStatus = 200;
            return outcome;
        };
        radio = StartedRadio(std::move(platform));
        completions = std::make_unique<QSignalSpy>(pane, &TWebPane::NavigateComplete2);
        radio->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(radio.get()));
        radio->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(radio.get()));
        ASSERT_TRUE(SpinUntil([&] { return completions->count() >= 1; }, 10000));
        ASSERT_EQ(View()->url(), QUrl(server.Url()));
    }

    QWebEngineView* View() const { return pane->View(); }
    QWebEnginePage* Page() const { return View()->page(); }
    QWidget* RenderWidget() const { return View()->focusProxy(); }
    int Count(const QString& name) { return Evaluate(Page(), "counts." + name).toInt(); }

    void NavigateAndWait(const QString& path)
    {
        const int before = completions->count();
        const QUrl target(server.Url(path));
        pane->Navigate(target.toString());
        // A completion of the page before may still be on its way: wait for this document itself.
        ASSERT_TRUE(SpinUntil(
            [&] {
                return completions->count() > before && View()->url() == target
                    && Evaluate(Page(), "document.readyState").toString() == "complete";
            },
            10000))
            << path.toStdString();
    }

    // Mouse and keys go in through the window, as the window system delivers them.
    QPoint InWindow(QWidget* widget, QPoint at) const { return widget->mapTo(radio.get(), at); }
    void Press(QWidget* widget, Qt::MouseButton button, QPoint at = {40, 40})
    {
        QTest::mousePress(radio->windowHandle(), button, {}, InWindow(widget, at));
    }
    void Release(QWidget* widget, Qt::MouseButton button, QPoint at = {40, 40})
    {
        QTest::mouseRelease(radio->windowHandle(), button, {}, InWindow(widget, at));
    }
    void DoubleClick(QWidget* widget, Qt::MouseButton button, QPoint at = {40, 40})
    {
        QTest::mouseDClick(radio->windowHandle(), button, {}, InWindow(widget, at));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(radio->windowHandle(), key, modifiers); }
    // A left click at the middle of the page's element `id`.
    void ClickElement(const QString& id)
    {
        const QVariantList at = Evaluate(Page(),
                                         QStringLiteral("(function () { var r = document.getElementById('%1')"
                                                        ".getBoundingClientRect(); return [r.left + 5, r.top + "
                                                        "r.height / 2]; })()")
                                             .arg(id))
                                    .toList();
        ASSERT_EQ(at.size(), 2) << id.toStdString();
        const QPoint point(at[0].toInt(), at[1].toInt());
        Press(RenderWidget(), Qt::LeftButton, point);
        Release(RenderWidget(), Qt::LeftButton, point);
    }
    // A left click on the page, counted by it: everything sent before has
    // been handled by then. It is sent once the page says it takes input.
    void SyncWithPage()
    {
        ASSERT_TRUE(SpinUntil([&] { return Evaluate(Page(), "pageReady").toBool(); }, 30000));
        const int before = Count("leftDown");
        Press(RenderWidget(), Qt::LeftButton, {300, 300});
        Release(RenderWidget(), Qt::LeftButton, {300, 300});
        ASSERT_TRUE(SpinUntil([&] { return Count("leftDown") > before; }, 30000));
    }
    int TopLevelWindowsShown() const
    {
        int shown = 0;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            shown += widget->isVisible() ? 1 : 0;
        return shown;
    }

    static inline const QByteArray kDirectory =
        "[INFO]\r\nVerzija=v1.1\r\n[BiH]\r\nRadio Jedan=http://127.0.0.1:9/a\r\n"
        "Radio Dva=http://127.0.0.1:9/b\r\n";
    THttpTestServer server{kPages};
    QTemporaryDir dir;
    TFakes fakes;
    TWebEnginePane* pane = nullptr;
    std::unique_ptr<TRadio> radio;
    std::unique_ptr<QSignalSpy> completions;
};

TEST_F(WebPaneTest, BodyBorderIsRemovedAfterEveryNavigation)
{
    EXPECT_EQ(Evaluate(Page(), "document.body.style.borderStyle").toString(), QStringLiteral("none"));
    EXPECT_EQ(Evaluate(Page(), "getComputedStyle(document.body).borderTopWidth").toString(), QStringLiteral("0px"));

    NavigateAndWait(QStringLiteral("second.html"));
    EXPECT_EQ(Evaluate(Page(), "document.title").toString(), QStringLiteral("Second"));
    EXPECT_EQ(Evaluate(Page(), "document.body.style.borderStyle").toString(), QStringLiteral("none"));
    EXPECT_TRUE(fakes.boxes->errors.isEmpty()) << fakes.boxes->errors.join('\n').toStdString();
}

TEST_F(WebPaneTest, OtherModesGiveThePageItsOwnBorderBack)
{
    SetPageBorderStyle(*pane, 1);
    EXPECT_EQ(Evaluate(Page(), "document.body.style.borderStyle").toString(), QString());
    EXPECT_EQ(Evaluate(Page(), "getComputedStyle(document.body).borderTopStyle").toString(), QStringLiteral("solid"));
    SetPageBorderStyle(*pane, 0);
    EXPECT_EQ(Evaluate(Page(), "getComputedStyle(document.body).borderTopStyle").toString(), QStringLiteral("none"));
    SetPageBorderStyle(*pane, 7);
    EXPECT_EQ(Evaluate(Page(), "getComputedStyle(document.body).borderTopStyle").toString(), QStringLiteral("solid"));
}

TEST_F(WebPaneTest, BorderValueCannotBreakOutOfItsScript)
{
    for (const QString& value :
         {QStringLiteral("\"; document.title = 'taken'; \""), QStringLiteral("'; document.title = 'taken'; '"),
          QStringLiteral("\\\"; document.title = 'taken'; //\n"), QStringLiteral("</script>\u2028\u2029"),
          QString::fromUtf8("dotted \xF0\x9F\x93\xBB")}) {
        pane->SetBodyBorderStyle(value);
        EXPECT_EQ(Evaluate(Page(), "document.title").toString(), QStringLiteral("Home")) << value.toStdString();
    }
    pane->SetBodyBorderStyle(QStringLiteral("dotted"));
    EXPECT_EQ(Evaluate(Page(), "document.body.style.borderStyle").toString(), QStringLiteral("dotted"));
}

TEST_F(WebPaneTest, KeepsNothingOnDisk) { EXPECT_TRUE(Page()->profile()->isOffTheRecord()); }

TEST_F(WebPaneTest, DocumentWithoutBodyIsLeftAsItWas)
{
    qInstallMessageHandler(CollectScriptErrors);
    NavigateAndWait(QStringLiteral("drawing.svg"));
    EXPECT_TRUE(Evaluate(Page(), "document.body === null").toBool());
    // Once the border step has run: it is queued before this script.
    EXPECT_EQ(Evaluate(Page(), "document.documentElement.getAttribute('style')").toString(),
              QStringLiteral("border: 5px solid red"));
    qInstallMessageHandler(nullptr);
    EXPECT_TRUE(scriptErrors.isEmpty()) << scriptErrors.join('\n').toStdString();
    EXPECT_TRUE(fakes.boxes->errors.isEmpty()) << fakes.boxes->errors.join('\n').toStdString();

    // And the pane goes on as before.
    NavigateAndWait(QStringLiteral("second.html"));
    EXPECT_EQ(Evaluate(Page(), "document.body.style.borderStyle").toString(), QStringLiteral("none"));
}

TEST_F(WebPaneTest, RightPressOnThePageNeverReachesIt)
{
    TArrivals atRenderWidget(RenderWidget());
    Press(RenderWidget(), Qt::RightButton);
    Release(RenderWidget(), Qt::RightButton);
    DoubleClick(RenderWidget(), Qt::RightButton);
    SyncWithPage();

    EXPECT_EQ(Count("rightDown"), 0);
    EXPECT_EQ(Count("contextMenu"), 0);
    EXPECT_EQ(atRenderWidget.rightPresses, 0);
    // The releases are not the filter's business.
    EXPECT_GE(atRenderWidget.rightReleases, 2);
    // No context menu of the engine's either.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(TopLevelWindowsShown(), 1);
}

TEST_F(WebPaneTest, RightPressOnTheListReachesTheList)
{
    QWidget* rows = radio->Lista->viewport();
    TArrivals atList(rows);
    Press(rows, Qt::RightButton, {20, 5});
    Release(rows, Qt::RightButton, {20, 5});
    EXPECT_EQ(atList.rightPresses, 1);
    EXPECT_EQ(atList.rightReleases, 1);
}

TEST_F(WebPaneTest, CtrlNIsDroppedInTheListAndThePagePlainNIsNot)
{
    radio->Lista->setFocus();
    ASSERT_TRUE(SpinUntil([&] { return radio->Lista->hasFocus(); }, 10000));
    TArrivals atList(radio->Lista);
    Key(Qt::Key_N, Qt::ControlModifier);
    Key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(atList.nPresses, 0);
    Key(Qt::Key_N, Qt::NoModifier);
    EXPECT_EQ(atList.nPresses, 1);

    SyncWithPage(); // the click gives the page the keyboard
    ASSERT_TRUE(SpinUntil([&] { return RenderWidget()->hasFocus(); }, 10000));
    Key(Qt::Key_N, Qt::ControlModifier);
    Key(Qt::Key_N, Qt::NoModifier);
    ASSERT_TRUE(SpinUntil([&] { return Count("plainN") == 1; }, 10000));
    SyncWithPage();
    EXPECT_EQ(Count("ctrlN"), 0);
    EXPECT_EQ(TopLevelWindowsShown(), 1);
}

// Records what would have gone to the desktop's opener, in place of it.
class TDesktopOpener : public QObject {
    Q_OBJECT
public:
    explicit TDesktopOpener(const QStringList& schemes) : schemes_(schemes)
    {
        for (const QString& scheme : schemes_)
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~TDesktopOpener() override
    {
        for (const QString& scheme : schemes_)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList opened;

public slots:
    void Open(const QUrl& url) { opened << url.toString(); }

private:
    QStringList schemes_;
};

TEST_F(WebPaneTest, OnlyTheListenersClicksOpenWebAddressesOnTheDesktop)
{
    TDesktopOpener desktop({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                            QStringLiteral("smb"), QStringLiteral("ssh"), QStringLiteral("kavora-made-up")});
    NavigateAndWait(QStringLiteral("popups.html"));
    // 800 window.open calls without a click, at load and from a timer.
    ASSERT_TRUE(SpinUntil([&] { return Evaluate(Page(), "document.readyState").toString() == "complete"; }, 10000));
    SyncWithPage();
    EXPECT_EQ(Listed(fakes.shell->opened), "");

    const struct {
        const char* element;
        QStringList opened; // what reaches the desktop's browser
    } cases[] = {
        {"blank", {QStringLiteral("http://127.0.0.1:9/elsewhere.html")}},
        // One click, 400 window.open calls: one window.
        {"burst", {QStringLiteral("http://127.0.0.1:9/burst0")}},
        // A link whose click handler opens a window too, and then a timer.
        {"twice", {QStringLiteral("http://127.0.0.1:9/handler")}},
        {"fileBlank", {}},
        {"smb", {}},
        {"ssh", {}},
        {"madeUp", {}},
        {"smbBlank", {}},
    };
    for (const auto& c : cases) {
        fakes.shell->opened.clear();
        ClickElement(QString::fromLatin1(c.element));
        if (std::string_view(c.element) == "twice") { // its late window.open has been called
            ASSERT_TRUE(SpinUntil([&] { return Count("timerRan") == 1; }, 10000));
        }
        SyncWithPage();
        EXPECT_EQ(Listed(fakes.shell->opened), Listed(c.opened)) << c.element;
    }
    // The engine hands other schemes over on its own time: give it some.
    QTest::qWait(500);
    EXPECT_EQ(Listed(desktop.opened), "");
    // The pane stays where it was, and no window of ours opens.
    EXPECT_EQ(View()->url(), QUrl(server.Url(QStringLiteral("popups.html"))));
    EXPECT_EQ(Evaluate(Page(), "document.title").toString(), QStringLiteral("Popups"));
    EXPECT_EQ(TopLevelWindowsShown(), 1);
}

TEST_F(WebPaneTest, PageAskingWithoutEndLeavesTheWindowToItsListener)
{
    // A modal box, should one come up, is noted and closed, so the test goes on.
    bool modalBoxShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            modalBoxShown = true;
            box->close();
        }
    });
    watch.start(20);
    NavigateAndWait(QStringLiteral("dialogs.html"));
    ASSERT_TRUE(SpinUntil([&] { return Count("rounds") >= 50; }, 10000));
    EXPECT_FALSE(Evaluate(Page(), "answers.confirm[0]").toBool());
    EXPECT_TRUE(Evaluate(Page(), "answers.prompt[0] === null").toBool());

    // The list plays, Stop stops, while the page goes on asking.
    const QModelIndex station = RowWithCaption(*radio->Lista, QStringLiteral("Radio Jedan"));
    ASSERT_TRUE(station.isValid());
    DoubleClick(radio->Lista->viewport(), Qt::LeftButton, radio->Lista->visualRect(station).center());
    EXPECT_EQ(fakes.player->assigned, QStringList{QStringLiteral("http://127.0.0.1:9/a")});
    const QPoint stop = radio->StopBTN->rect().center();
    Press(radio->StopBTN, Qt::LeftButton, stop);
    Release(radio->StopBTN, Qt::LeftButton, stop);
    EXPECT_EQ(fakes.player->stops, 1);

    // After a click the page may ask whether to leave: it is left.
    SyncWithPage();
    NavigateAndWait(QStringLiteral("second.html"));
    EXPECT_EQ(Evaluate(Page(), "document.title").toString(), QStringLiteral("Second"));

    EXPECT_FALSE(modalBoxShown);
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_EQ(TopLevelWindowsShown(), 1);
    EXPECT_TRUE(radio->close());
    EXPECT_FALSE(radio->isVisible());
}

TEST_F(WebPaneTest, PageThatCannotBeLoadedGivesWayToOurs)
{
    // Nothing listens on port 9 here: the connection is refused.
    const QUrl refusing(QStringLiteral("http://127.0.0.1:9/"));
    pane->Navigate(refusing.toString());
    ASSERT_TRUE(SpinUntil(
        [&] { return Evaluate(Page(), "document.body ? document.body.innerText : ''").toString().contains("ucitati"); },
        10000));
    EXPECT_EQ(Evaluate(Page(), "document.querySelector('h1').innerText").toString(),
              QStringLiteral("Stranica servera se ne moze ucitati."));
    EXPECT_EQ(Evaluate(Page(), "getComputedStyle(document.body).backgroundColor").toString(),
              QStringLiteral("rgb(47, 47, 47)"));
    // A reload tries the server's address again; the border step ran on our page too.
    EXPECT_EQ(View()->url(), refusing);
    ASSERT_TRUE(
        SpinUntil([&] { return Evaluate(Page(), "document.body.style.borderStyle").toString() == "none"; }, 10000));

    // A server that answers with a page of its own, error or not, is shown as it is.
    NavigateAndWait(QStringLiteral("_status/404"));
    Spin(500); // our page, wrongly put in its place, would come after the load
    EXPECT_FALSE(Evaluate(Page(), "document.body.innerText").toString().contains("ucitati"));
    NavigateAndWait(QStringLiteral("second.html"));
    EXPECT_EQ(Evaluate(Page(), "document.title").toString(), QStringLiteral("Second"));
}

QByteArray CommandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 ParentOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // pid (name) state ppid ...: the name may hold blanks and brackets.
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// The page's renderer process, once there is one; 0 while there is none. On
// QtWebEngine 6.4 a renderer is forked from the engine's zygote and keeps
// the zygote's command line: a QtWebEngineProcess whose parent is a zygote.
qint64 RendererOf(QWebEnginePage* page)
{
    const qint64 pid = page->renderProcessPid();
    if (pid <= 0 || !CommandLine(pid).contains("QtWebEngineProcess"))
        return 0;
    const QByteArray parent = CommandLine(ParentOf(pid));
    return parent.contains("QtWebEngineProcess") && parent.contains("--type=zygote") ? pid : 0;
}

TEST_F(WebPaneTest, RendererThatEndsIsReplacedOnceThenGivesWayToOurPage)
{
    QSignalSpy ended(Page(), &QWebEnginePage::renderProcessTerminated);
    const qint64 first = RendererOf(Page());
    ASSERT_NE(first, 0);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(kill(pid_t(first), SIGKILL), 0);
    ASSERT_TRUE(SpinUntil([&] { return ended.count() == 1; }, 10000));

    // The page comes back, in a renderer of its own.
    qint64 second = 0;
    ASSERT_TRUE(SpinUntil(
        [&] {
            second = RendererOf(Page());
            return second != 0 && second != first;
        },
        20000));
    ASSERT_TRUE(SpinUntil(
        [&] {
            return Evaluate(Page(), "document.readyState").toString() == "complete"
                && Evaluate(Page(), "document.title").toString() == "Home";
        },
        20000));
    std::printf("[ figure ] renderer killed: the page back after %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(View()->url(), QUrl(server.Url()));
    ASSERT_TRUE(
        SpinUntil([&] { return Evaluate(Page(), "document.body.style.borderStyle").toString() == "none"; }, 10000));

    // Killed again soon after: our page, not a loop of reloads.
    ASSERT_EQ(kill(pid_t(second), SIGKILL), 0);
    ASSERT_TRUE(SpinUntil([&] { return ended.count() == 2; }, 10000));
    ASSERT_TRUE(SpinUntil(
        [&] {
            const qint64 now = RendererOf(Page());
            return now != 0 && now != second
                && Evaluate(Page(), "document.body ? document.body.innerText : ''").toString().contains("ucitati");
        },
        20000));
    EXPECT_EQ(View()->url(), QUrl(server.Url())) << "a reload tries the server's page again";
    EXPECT_TRUE(fakes.boxes->errors.isEmpty()) << fakes.boxes->errors.join('\n').toStdString();
}

} // namespace

#include "WebPaneTest.moc"
