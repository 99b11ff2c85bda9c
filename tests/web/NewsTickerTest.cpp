#include "window/EffectLabel.h"
#include "support/Fakes.h"
#include "Main.h"
#include "web/NewsTicker.h"
#include "support/TestFiles.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <map>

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
    {"hold 51 ticks, then blank and reveal again", 300, 300,
     {{1, 300}, {50, 300}, {51, 0}, {52, 6}, {101, 300}, {102, 300}, {151, 300}, {152, 0}}},
    {"a 300-pixel text is revealed in 50 ticks", 300, 0, {{1, 6}, {49, 294}, {50, 300}, {100, 300}, {101, 0}}},
    {"overshoot counts as full", 298, 0, {{49, 294}, {50, 300}, {51, 300}, {100, 300}, {101, 0}, {102, 6}}},
    {"full width 0 blanks every 51 ticks", 0, 0, {{1, 0}, {51, 0}, {52, 0}, {102, 0}}},
    {"a width already past the full width holds", 10, 40, {{1, 40}, {50, 40}, {51, 0}, {52, 6}, {53, 12}}},
};

TEST(NewsTicker, TickSequences)
{
    for (const TTickCase& c : kTickCases) {
        TNewsTicker ticker;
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
    TNewsTicker ticker;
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
        return std::make_unique<TRadio>(std::move(platform));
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
    EXPECT_EQ(radio->Ticker.FullWidth(), full);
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

// The download runs an event loop of its own while it waits, as the real
// transfer does: the timer's ticks in it, before the news is even shown,
// must not eat into the first hold of the whole text.
TEST_F(NewsLabelTest, TicksDuringStartUpDoNotShortenTheFirstHold)
{
    const auto radio = Start("Vijesti dana", [] {
        QEventLoop wire;
        QTimer::singleShot(450, &wire, &QEventLoop::quit);
        wire.exec();
    });
    EXPECT_EQ(radio->Ticker.HoldCount(), 0);
    EXPECT_EQ(radio->Novosti->width(), radio->Ticker.FullWidth());
    EXPECT_TRUE(radio->Scroller->isActive());

    // The timer's own ticks, from here on, are the hold's.
    QEventLoop running;
    QTimer::singleShot(350, &running, &QEventLoop::quit);
    running.exec();
    EXPECT_GE(radio->Ticker.HoldCount(), 1);
    EXPECT_EQ(radio->Novosti->width(), radio->Ticker.FullWidth());
}

TEST_F(NewsLabelTest, EmptyNewsStillCycles)
{
    const auto radio = Start("");
    const int full = radio->Novosti->width();
    EXPECT_EQ(radio->Ticker.FullWidth(), full);
    for (int tick = 1; tick <= 50; ++tick)
        radio->ScrollerTimer();
    EXPECT_EQ(radio->Ticker.HoldCount(), 50);
    radio->ScrollerTimer();
    EXPECT_EQ(radio->Novosti->width(), 0);
    EXPECT_EQ(radio->Ticker.HoldCount(), 0);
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

} // namespace
