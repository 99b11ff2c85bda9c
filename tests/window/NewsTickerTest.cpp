#include "window/EffectLabel.h"
#include "support/Fakes.h"
#include "Main.h"
#include "window/NewsTicker.h"
#include "support/TestFiles.h"
#include "support/QtPrinting.h"
#include "directory/ServerNotices.h"
#include "window/HtmlToColor.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace {

// One run of the ticker: from a start width, the width after chosen ticks
// (counted from 1).
struct TTickCase {
    const char* what;
    int fullWidth;
    int startWidth;
    std::map<int, int> widthAfterTick;
};

const std::vector<TTickCase> kTickCases = {
    {"hold 51 ticks, then blank and reveal again",
     300,
     300,
     {{1, 300}, {50, 300}, {51, 0}, {52, 6}, {101, 300}, {102, 300}, {151, 300}, {152, 0}}},
    {"a 300-pixel text is revealed in 50 ticks", 300, 0, {{1, 6}, {49, 294}, {50, 300}, {100, 300}, {101, 0}}},
    {"overshoot counts as full", 298, 0, {{49, 294}, {50, 300}, {51, 300}, {100, 300}, {101, 0}, {102, 6}}},
    {"full width 0 blanks every 51 ticks", 0, 0, {{1, 0}, {51, 0}, {52, 0}, {102, 0}}},
    {"a width already past the full width holds", 10, 40, {{1, 40}, {50, 40}, {51, 0}, {52, 6}, {53, 12}}},
};

TEST(NewsTicker, TickSequences)
{
    for (const TTickCase& c : kTickCases) {
        TTickerSteps ticker;
        ticker.Reset();
        ticker.SetFullWidth(c.fullWidth);
        int width = c.startWidth;
        const int last = c.widthAfterTick.rbegin()->first;
        for (int tick = 1; tick <= last; ++tick) {
            width = ticker.Tick(width);
            if (const auto expected = c.widthAfterTick.find(tick); expected != c.widthAfterTick.end()) {
                EXPECT_EQ(width, expected->second) << c.what << ", tick " << tick;
            }
        }
    }
}

TEST(NewsTicker, HoldCountRestartsAtEachBlank)
{
    TTickerSteps ticker;
    ticker.SetFullWidth(0);
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (int tick = 1; tick <= 50; ++tick) {
            ticker.Tick(0);
            ASSERT_EQ(ticker.HoldCount(), tick) << "cycle " << cycle;
        }
        ticker.Tick(0);
        ASSERT_EQ(ticker.HoldCount(), 0) << "cycle " << cycle;
    }
}

// Which tick may next change the width: the ticks before it can sleep.
TEST(NewsTicker, TicksToChangeNamesTheNextTickThatMayMoveTheLabel)
{
    const struct {
        const char* what;
        int fullWidth, width, holdTicksSpent, ticksToChange;
    } cases[] = {
        {"the whole text, its hold begun: the 51st tick blanks it", 300, 300, 0, 51},
        {"ten ticks into the hold", 300, 300, 10, 41},
        {"the last tick of the hold is the next", 300, 300, 50, 1},
        {"while revealed every tick moves it", 300, 0, 0, 1},
        {"one step short of the full width", 300, 294, 0, 1},
        {"an overshoot is already full", 298, 300, 0, 51},
        {"full width 0: the hold's blank is all there is", 0, 0, 0, 51},
    };
    for (const auto& c : cases) {
        TTickerSteps ticker;
        ticker.SetFullWidth(c.fullWidth);
        int width = c.width;
        for (int tick = 0; tick < c.holdTicksSpent; ++tick)
            width = ticker.Tick(width);
        ASSERT_EQ(width, c.width) << c.what;
        EXPECT_EQ(ticker.TicksToChange(width), c.ticksToChange) << c.what;
    }
}

// Over whole cycles: no tick before the named one ever changes the width,
// so sleeping through them shows the same.
TEST(NewsTicker, NoTickBeforeTheNamedOneChangesTheWidth)
{
    for (const TTickCase& c : kTickCases) {
        TTickerSteps ticker;
        ticker.SetFullWidth(c.fullWidth);
        int width = c.startWidth;
        for (int tick = 0; tick < 400;) {
            const int wait = ticker.TicksToChange(width);
            ASSERT_GE(wait, 1) << c.what;
            for (int quiet = 1; quiet < wait; ++quiet, ++tick)
                ASSERT_EQ(ticker.Tick(width), width) << c.what << ", tick " << tick;
            width = ticker.Tick(width);
            ++tick;
        }
    }
}

// The scroller wakes once for each batch of ticks it is told of and delivers
// them back to back; a tick that stops it ends the batch.
class ScrollerTest : public ::testing::Test {
protected:
    // Ticks delivered at each wake-up until `ticks` have come.
    std::vector<int> Batches(TScroller& scroller, int ticks)
    {
        QTimer* clock = scroller.findChild<QTimer*>();
        if (clock == nullptr) {
            ADD_FAILURE() << "no clock inside the scroller";
            return {};
        }
        struct TWakes : QObject {
            std::vector<int> batches;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Timer)
                    batches.push_back(0);
                return false;
            }
        } wakes;
        clock->installEventFilter(&wakes);
        QEventLoop loop;
        int delivered = 0;
        const auto tick = QObject::connect(&scroller, &TScroller::timeout, &loop, [&] {
            ++wakes.batches.back();
            if (++delivered == ticks)
                loop.quit();
        });
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit); // a scroller that stalled
        scroller.setInterval(1);
        scroller.start();
        loop.exec();
        QObject::disconnect(tick);
        clock->removeEventFilter(&wakes);
        return wakes.batches;
    }
};

TEST_F(ScrollerTest, DeliversEachBatchAtOneWakeUp)
{
    std::vector<int> plans = {3, 1, 2, 51};
    std::size_t asked = 0;
    TScroller scroller([&] { return plans[std::min(asked++, plans.size() - 1)]; }, nullptr);
    EXPECT_EQ(scroller.interval(), 100);
    EXPECT_EQ(Batches(scroller, 3 + 1 + 2 + 51), (std::vector<int>{3, 1, 2, 51}));
    EXPECT_TRUE(scroller.isActive());
    scroller.stop();
    EXPECT_FALSE(scroller.isActive());
}

TEST_F(ScrollerTest, ATickThatStopsItEndsItsBatch)
{
    TScroller scroller([] { return 5; }, nullptr);
    int delivered = 0;
    QObject::connect(&scroller, &TScroller::timeout, &scroller, [&] {
        if (++delivered == 2)
            scroller.stop();
    });
    QEventLoop loop;
    QObject::connect(&scroller, &TScroller::timeout, &loop, [&] {
        if (!scroller.isActive())
            QTimer::singleShot(20, &loop, &QEventLoop::quit); // room for a stray tick
    });
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    scroller.setInterval(1);
    scroller.start();
    loop.exec();
    EXPECT_EQ(delivered, 2);
    EXPECT_FALSE(scroller.isActive());
}

// The ticker in the window: the label's own width for the news text, ticks
// of the timer, and the label drawing only what its width allows.
class NewsLabelTest : public ::testing::Test {
protected:
    // The download fails and the copy is read; `download` stands for its
    // time on the wire.
    std::unique_ptr<TRadio> Start(const QByteArray& news, std::function<void()> download = {})
    {
        const QString path = dir.filePath(QStringLiteral("lista.dat"));
        WriteBytes(path, "[INFO]\r\nVerzija=v1.1\r\nInfo=" + news + "\r\n");
        TRadioPlatform platform = FakePlatform(path, fakes);
        fakes.transfer->answer = [download](const QString&, QIODevice&) {
            if (download)
                download();
            return TTransferOutcome{};
        };
        return StartedRadio(std::move(platform));
    }
    QTemporaryDir dir;
    TFakes fakes;
};

TEST_F(NewsLabelTest, StartsHoldingTheWholeTextThenBlanksAndReveals)
{
    const auto radio = Start("Vijesti dana: novi radio u listi");
    const int full = radio->Novosti->width();
    EXPECT_EQ(radio->Novosti->text(), QStringLiteral("Vijesti dana: novi radio u listi"));
    EXPECT_GE(full, radio->Novosti->fontMetrics().horizontalAdvance(radio->Novosti->text()));
    EXPECT_EQ(radio->Novosti->FullWidth(), full);
    ASSERT_TRUE(fakes.boxes->errors.isEmpty()) << fakes.boxes->errors.join(QChar(10)).toStdString();
    const QRect placed = radio->Novosti->geometry();

    for (int tick = 1; tick <= 50; ++tick)
        radio->ScrollerTimer();
    EXPECT_EQ(radio->Novosti->width(), full);
    radio->ScrollerTimer();
    EXPECT_EQ(radio->Novosti->width(), 0);
    radio->ScrollerTimer();
    EXPECT_EQ(radio->Novosti->width(), 6);
    // Height and position stay.
    EXPECT_EQ(radio->Novosti->pos(), placed.topLeft());
    EXPECT_EQ(radio->Novosti->height(), placed.height());

    EXPECT_TRUE(radio->Scroller->isActive());
    EXPECT_EQ(radio->Scroller->interval(), 100);
    radio->close();
    EXPECT_FALSE(radio->Scroller->isActive());
}

// The window being made: the start-up's steps run inside its constructor.
TRadio* WindowBeingMade()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* radio = qobject_cast<TRadio*>(widget))
            return radio;
    return nullptr;
}

// The download runs an event loop of its own while it waits, as the real
// transfer does: no tick may come in it, before the news is even shown, to
// eat into the first hold of the whole text.
TEST_F(NewsLabelTest, NoTickComesDuringTheDownload)
{
    bool tickerRanDuringDownload = true;
    const auto radio = Start("Vijesti dana", [&] {
        TRadio* made = WindowBeingMade();
        ASSERT_NE(made, nullptr);
        tickerRanDuringDownload = made->Scroller->isActive();
        QEventLoop wire;
        QTimer::singleShot(250, &wire, &QEventLoop::quit);
        wire.exec();
    });
    EXPECT_FALSE(tickerRanDuringDownload);
    EXPECT_EQ(radio->Novosti->HoldCount(), 0);
    EXPECT_EQ(radio->Novosti->width(), radio->Novosti->FullWidth());
    EXPECT_TRUE(radio->Scroller->isActive());
}

// From the news text on the ticks count, also while a start-up notice waits
// for its OK: the first hold of the whole text ends under the box, 51 ticks
// in, and the text is revealed again; the next box sees the ticker go on.
TEST_F(NewsLabelTest, TheTickerMovesWhileTheStartUpNoticesWait)
{
    const QString path = dir.filePath(QStringLiteral("lista.dat"));
    WriteBytes(path, "[INFO]\r\nVerzija=v1.0\r\nInfo=Vijesti dana\r\nPoruka=Dobro dosli\r\n");
    TRadioPlatform platform = FakePlatform(path, fakes);
    std::vector<int> widths;        // the label's width after each tick
    std::vector<QString> boxOfTick; // the box that was up at each tick
    fakes.boxes->whileShown = [&](const QString& text) {
        TRadio* radio = WindowBeingMade();
        ASSERT_NE(radio, nullptr);
        ASSERT_TRUE(radio->Scroller->isActive());
        QEventLoop box;
        if (widths.empty()) {
            QObject::connect(radio->Scroller, &TScroller::timeout, radio, [&, radio] {
                widths.push_back(radio->Novosti->width());
                boxOfTick.push_back(fakes.boxes->shown.last());
            });
        }
        // 80 ticks (8 s of them) on a faster clock, so that the test waits less.
        radio->Scroller->setInterval(2);
        const auto seen = QObject::connect(radio->Scroller, &TScroller::timeout, &box, [&] {
            if (std::count(boxOfTick.begin(), boxOfTick.end(), text) >= 80)
                box.quit();
        });
        QTimer::singleShot(10'000, &box, &QEventLoop::quit); // a ticker that does not run
        box.exec();
        QObject::disconnect(seen);
    };
    const auto radio = StartedRadio(std::move(platform));
    const QString notice = QString::fromUtf8(kVersionNotice);
    ASSERT_EQ(fakes.boxes->shown, (QStringList{notice, "Dobro dosli"}));
    radio->Scroller->stop();

    const int full = radio->Novosti->FullWidth();
    ASSERT_GT(full, 12);
    ASSERT_GE(std::count(boxOfTick.begin(), boxOfTick.end(), notice), 80);
    ASSERT_GE(std::count(boxOfTick.begin(), boxOfTick.end(), "Dobro dosli"), 80);
    for (int tick = 1; tick <= 50; ++tick)
        ASSERT_EQ(widths[tick - 1], full) << "hold, tick " << tick;
    EXPECT_EQ(widths[50], 0) << "the 51st tick blanks it";
    EXPECT_EQ(widths[51], 6);
    EXPECT_EQ(boxOfTick[51], notice);
    // Every tick under both boxes, in the ticker's order from the start.
    TTickerSteps model;
    model.SetFullWidth(full);
    int width = full;
    for (std::size_t tick = 0; tick < widths.size(); ++tick) {
        width = model.Tick(width);
        ASSERT_EQ(widths[tick], width) << "tick " << tick + 1 << " under " << boxOfTick[tick].toStdString();
    }
}

// The news and the server's message are read in the directory file's own
// code page, as its rows are, never value by value: Windows-1250 bytes can
// be valid UTF-8 by chance ("Č…" is C8 85, which UTF-8 reads as "ȅ").
TEST_F(NewsLabelTest, TheNewsAndTheMessageReadInTheFilesOwnCodePage)
{
    const struct {
        const char* what;
        QByteArray info; // the INFO entries after Verzija
        QByteArray rows;
        QString news;
        QStringList boxes;
    } cases[] = {
        {"Windows-1250, the news valid UTF-8 by chance",
         "Info=Uskoro: KOLA\xC8\x85",
         "[Kavora]\r\nRadio \xC8"
         "a\xE8"
         "ak=http://127.0.0.1:9/cacak\r\n",
         QStringLiteral(u"Uskoro: KOLAČ…"),
         {}},
        {"Windows-1250, the message valid UTF-8 by chance",
         "Info=Vijesti\r\nPoruka=Do\x9Ali smo do KOLA\xC8\x85",
         "[Kavora]\r\nRadio \xC8"
         "a\xE8"
         "ak=http://127.0.0.1:9/cacak\r\n",
         QStringLiteral("Vijesti"),
         {QStringLiteral(u"Došli smo do KOLAČ…")}},
        {"UTF-8",
         "Info=Uskoro: KOLA\xC4\x8C\xE2\x80\xA6\r\nPoruka=Dobro do\xC5\xA1li",
         "[Kavora]\r\nRadio \xC4\x8C"
         "a\xC4\x8D"
         "ak=http://127.0.0.1:9/cacak\r\n",
         QStringLiteral(u"Uskoro: KOLAČ…"),
         {QStringLiteral(u"Dobro došli")}},
        {"ASCII",
         "Info=Vijesti dana",
         "[Kavora]\r\nRadio Jedan=http://127.0.0.1:9/jedan\r\n",
         QStringLiteral("Vijesti dana"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("lista.dat"));
        WriteBytes(path, "[INFO]\r\nVerzija=v1.1\r\n" + c.info + "\r\n" + c.rows);
        TFakes local;
        const auto radio = StartedRadio(FakePlatform(path, local));
        EXPECT_EQ(radio->Novosti->text(), c.news);
        EXPECT_EQ(local.boxes->shown, c.boxes);
    }
}

TEST_F(NewsLabelTest, EmptyNewsStillCycles)
{
    const auto radio = Start("");
    const int full = radio->Novosti->width();
    EXPECT_EQ(radio->Novosti->FullWidth(), full);
    for (int tick = 1; tick <= 50; ++tick)
        radio->ScrollerTimer();
    EXPECT_EQ(radio->Novosti->HoldCount(), 50);
    radio->ScrollerTimer();
    EXPECT_EQ(radio->Novosti->width(), 0);
    EXPECT_EQ(radio->Novosti->HoldCount(), 0);
}

TEST_F(NewsLabelTest, LabelDrawsTheLeftPartItsWidthAllows)
{
    const auto radio = Start("");
    TEffectLabel* label = radio->Novosti;
    label->setText(QStringLiteral("Vijesti dana: novi radio u listi"));
    label->resize(label->sizeHint().width(), label->height());
    const QImage whole = label->grab().toImage();
    label->resize(30, label->height());
    const QImage part = label->grab().toImage();
    ASSERT_EQ(part.width(), 30 * part.devicePixelRatio());
    EXPECT_EQ(part, whole.copy(0, 0, part.width(), part.height()));
    // Something of the text is in the part: it is not blank.
    QImage blank(part.size(), part.format());
    blank.fill(part.pixel(0, 0));
    EXPECT_NE(part, blank);
}

// What the listener sees of the ticker, strip by strip as it is revealed:
// the same as a plain effect label of that width would show, pixel for pixel.
TEST_F(NewsLabelTest, EachStripShowsWhatThePlainLabelDraws)
{
    const auto radio = Start("Vijesti dana: novi radio u listi");
    radio->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(radio.get()));
    const int full = radio->Novosti->FullWidth();
    const QRect bar(radio->Vrh->mapTo(radio.get(), QPoint(0, 0)), radio->Vrh->size());
    const auto onScreen = [&] {
        QApplication::processEvents();
        return radio->screen()->grabWindow(radio->winId(), bar.x(), bar.y(), bar.width(), bar.height()).toImage();
    };

    // The bar with a plain label in the ticker's place, at each width the reveal takes.
    std::map<int, QImage> plain;
    {
        radio->Novosti->hide();
        TEffectLabel reference(QStringLiteral("Novosti"), radio->Vrh);
        reference.SetEffectColor(ColorValueToQColor(HtmlToColor("#ff9900")));
        reference.setFont(radio->Novosti->font());
        reference.setText(radio->Novosti->text());
        reference.setGeometry(radio->Novosti->geometry());
        reference.show();
        for (int width = 0; width < full + TNewsTicker::Growth; width += TNewsTicker::Growth) {
            reference.resize(width, reference.height());
            plain[width] = onScreen();
        }
        reference.resize(full, reference.height());
        plain[full] = onScreen();
    }
    radio->Novosti->show();
    ASSERT_EQ(onScreen(), plain[full]) << "the whole text, held";

    // Two whole cycles: hold, blank, reveal.
    for (int tick = 1; tick <= 2 * (TNewsTicker::HoldLimit + 1 + full / TNewsTicker::Growth + 1); ++tick) {
        radio->ScrollerTimer();
        const int width = radio->Novosti->width();
        ASSERT_EQ(plain.count(width), 1u) << "width " << width;
        ASSERT_EQ(onScreen(), plain[width]) << "tick " << tick << ", width " << width;
    }
}

// What the process has written to and still holds (its anonymous pages).
qint64 AnonymousBytes()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Anonymous:"))
            return line.mid(10).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// What the ticker costs does not grow with its text: shown, held, blanked
// and revealed, a news text of 200 000 characters costs at most 16 MiB more
// than a short one. (An image of the whole text's width cost 100 MB of it.)
TEST_F(NewsLabelTest, ALongNewsTextCostsLittleMoreThanAShortOne)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back, which this measure would count";
#endif
    ASSERT_GT(AnonymousBytes(), 0) << "no /proc/self/smaps_rollup";
    // The most the window held beyond what was held before it, at each phase.
    const auto costOf = [&](const QByteArray& news) {
        const qint64 before = AnonymousBytes();
        qint64 most = 0;
        const auto radio = Start(news);
        radio->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(radio.get()));
        const auto measure = [&] {
            QApplication::processEvents();
            most = std::max(most, AnonymousBytes() - before);
        };
        measure(); // the whole text, held
        for (int tick = 0; tick <= TNewsTicker::HoldLimit; ++tick)
            radio->ScrollerTimer();
        EXPECT_EQ(radio->Novosti->width(), 0);
        measure();
        for (int tick = 0; tick < 200; ++tick) {
            radio->ScrollerTimer();
            if (tick % 20 == 0)
                measure(); // revealed, past the bar's edge at the end
        }
        return most;
    };
    const QByteArray sentence = "Vijesti dana: novi radio u listi. ";
    costOf(sentence); // the first window: fonts, glyphs, caches
    const qint64 shortCost = costOf(sentence);
    const qint64 longCost = costOf(sentence.repeated(200'000 / sentence.size() + 1).left(200'000));
    EXPECT_LE(longCost - shortCost, qint64(16) << 20)
        << "short " << shortCost / 1024 << " KiB, long " << longCost / 1024 << " KiB";
}

// Paint events of every widget in the window, in window coordinates.
class TPaintLog : public QObject {
public:
    explicit TPaintLog(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~TPaintLog() override { qApp->removeEventFilter(this); }
    // Each widget painted since the last call, with what it painted.
    std::map<QString, QRegion> Take()
    {
        QApplication::processEvents();
        return std::exchange(painted_, {});
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget->window() == &window_) {
                QRegion region = static_cast<QPaintEvent*>(event)->region();
                region.translate(widget->mapTo(&window_, QPoint(0, 0)));
                painted_[widget->objectName()] += region;
            }
        }
        return false;
    }

private:
    QWidget& window_;
    std::map<QString, QRegion> painted_;
};

// A tick of the reveal repaints its new strip of the label and nothing
// else in the window; a tick of the hold repaints nothing.
TEST_F(NewsLabelTest, ATickRepaintsOnlyTheStripThatChanged)
{
    const auto radio = Start("Vijesti dana: novi radio u listi");
    radio->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(radio.get()));
    const QPoint at = radio->Novosti->mapTo(radio.get(), QPoint(0, 0));
    const int height = radio->Novosti->height();
    radio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(radio.get()));
    TPaintLog log(*radio);
    // The partner link repaints once more after the window became active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Take().count(QStringLiteral("Lirovid")) == 1; }));

    for (int tick = 1; tick <= TNewsTicker::HoldLimit; ++tick) {
        radio->ScrollerTimer();
        ASSERT_EQ(log.Take(), (std::map<QString, QRegion>{})) << "hold, tick " << tick;
    }
    radio->ScrollerTimer(); // the blank: what was under the text shows again
    ASSERT_EQ(radio->Novosti->width(), 0);
    log.Take();
    for (int width = TNewsTicker::Growth; width <= 5 * TNewsTicker::Growth; width += TNewsTicker::Growth) {
        radio->ScrollerTimer();
        const QRect strip(at.x() + width - TNewsTicker::Growth, at.y(), TNewsTicker::Growth, height);
        EXPECT_EQ(log.Take(), (std::map<QString, QRegion>{{QStringLiteral("Novosti"), QRegion(strip)}}))
            << "width " << width;
    }
}

} // namespace
