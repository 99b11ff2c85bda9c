// The start-up chain alone, without a window: a fake window that notes what
// it is told, fake boxes and a fake transfer, all in one log, so that the
// order of the steps and where the chain stops are read off it.
#include "Startup.h"
#include "directory/ServerNotices.h"
#include "support/Fakes.h"
#include "support/TestFiles.h"

#include <QColor>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

const QString kBase = QStringLiteral("http://127.0.0.1:9/");
const QString kNotice = QString::fromUtf8(kVersionNotice);
const QString kFatal = QStringLiteral("Kavora Radio ne moze da spasli radio listu!");
const QByteArray kStation = "[Kavora]\r\nRadio Ton=http://127.0.0.1:9/ton.mp3\r\n";

class TFakeStartupWindow : public TStartupWindow {
public:
    explicit TFakeStartupWindow(QStringList& log) : log_(log) {}
    void ShowCaption(const QString& caption) override { log_ << "caption " + caption; }
    void SetPlayerBufferingTime(int ms) override { log_ << QStringLiteral("buffering %1").arg(ms); }
    void ShowAccentColor(const QColor& accent) override { log_ << "accent " + accent.name(); }
    void ResetTicker() override { log_ << QStringLiteral("ticker reset"); }
    void ShowPage(const QString& address) override
    {
        if (pageThrows)
            throw std::runtime_error("page failed");
        log_ << "page " + address;
    }
    void ShowNews(const QString& text) override { log_ << "news " + text; }
    void LoadDirectory(std::function<void(std::exception_ptr)> ended) override
    {
        log_ << QStringLiteral("list");
        listEnded = std::move(ended);
        if (!holdList)
            EndList();
    }
    void ShowListLoaded(bool directoryRead) override
    {
        log_ << (directoryRead ? QStringLiteral("list loaded") : QStringLiteral("list not loaded"));
    }
    QSize AvailableClientSize() const override { return {1280, 800}; }
    void ShowClientHeight(int height) override { log_ << QStringLiteral("height %1").arg(height); }
    void ShowClientWidth(int width) override { log_ << QStringLiteral("width %1").arg(width); }
    void ShowTicker() override { log_ << QStringLiteral("ticker"); }

    // The list says it is whole, or that a batch failed.
    void EndList(std::exception_ptr error = nullptr)
    {
        if (const auto ended = std::exchange(listEnded, nullptr))
            ended(error);
    }

    bool pageThrows = false;
    bool holdList = false;
    std::function<void(std::exception_ptr)> listEnded;

private:
    QStringList& log_;
};

// One start-up on the fakes, with the local copy in its own folder.
struct TChain {
    explicit TChain(const std::optional<QByteArray>& download, const std::optional<QByteArray>& earlierCopy = {})
        : window(log), copy(folder.filePath(QStringLiteral("lista.dat")))
    {
        if (earlierCopy)
            WriteBytes(copy, *earlierCopy);
        transfer.answer = [this, download](const QString& url, QIODevice& sink) {
            log << "download " + url;
            TTransferOutcome outcome;
            if (!download) {
                outcome.error = QStringLiteral("refused");
                return outcome;
            }
            sink.write(*download);
            outcome.complete = true;
            outcome.httpStatus = 200;
            return outcome;
        };
        boxes.whileShown = [this](const QString& text) {
            log << (boxes.errors.contains(text) ? "error box " : "box ") + text;
        };
    }

    TStartup& Make()
    {
        startup.emplace(window, transfer, boxes, kBase, copy);
        finished.emplace(&*startup, &TStartup::Finished);
        return *startup;
    }

    // How it ended; none while it runs. Fails the test when it ended twice.
    std::optional<TStartup::TOutcome> Outcome() const
    {
        EXPECT_LE(finished->count(), 1);
        if (finished->isEmpty())
            return std::nullopt;
        return finished->first().at(0).value<TStartup::TOutcome>();
    }

    QTemporaryDir folder;
    QStringList log;
    TFakeStartupWindow window;
    TFakeTransfer transfer;
    TFakeMessageBoxes boxes;
    QString copy;
    std::optional<TStartup> startup;
    std::optional<QSignalSpy> finished;
};

// What every start-up does before it reaches the server.
QStringList Before(QStringList rest)
{
    return QStringList{QStringLiteral("caption Kavora Radio v1.1"), QStringLiteral("buffering 1000"),
                       QStringLiteral("accent #ff9900"), QStringLiteral("ticker reset"),
                       "download " + kBase + "lista.txt"}
    + rest;
}

std::string Joined(const QStringList& log) { return log.join(QStringLiteral(" | ")).toStdString(); }

} // namespace

TEST(StartupChain, RunsItsStepsInOrderEachAfterTheOneBefore)
{
    const QByteArray all =
        "[INFO]\r\nVerzija=v1.0\r\nInfo=Vijesti\r\nPoruka=Dobro dosli\r\nVisina=600\r\nSirina=800\r\n" + kStation;
    struct Case {
        const char* what;
        std::optional<QByteArray> download; // none: the download fails
        std::optional<QByteArray> earlierCopy;
        bool pageThrows;
        QStringList log; // after Before()
        TStartup::TOutcome outcome;
    };
    const QString page = "page " + kBase;
    const Case cases[] = {
        {"every setting the server sends, in the order they are acted on",
         all,
         std::nullopt,
         false,
         {page, "news Vijesti", "list", "list loaded", "box " + kNotice, "box Dobro dosli", "height 600", "width 800",
          "ticker"},
         TStartup::TOutcome::Done},
        {"the current version and nothing else",
         "[INFO]\r\nVerzija=v1.1\r\n" + kStation,
         std::nullopt,
         false,
         {page, "news ", "list", "list loaded", "ticker"},
         TStartup::TOutcome::Done},
        {"a failing download, no copy: no settings, no notice",
         std::nullopt,
         std::nullopt,
         false,
         {page, "news ", "list", "list not loaded", "ticker"},
         TStartup::TOutcome::Done},
        {"a failing download: the settings of the copy that stayed",
         std::nullopt,
         "[INFO]\r\nVerzija=v1.1\r\nInfo=Stare vijesti\r\nPoruka=Stara poruka\r\n" + kStation,
         false,
         {page, "news Stare vijesti", "list", "list loaded", "box Stara poruka", "ticker"},
         TStartup::TOutcome::Done},
        {"an error in a step skips the rest, the window opens all the same",
         all,
         std::nullopt,
         true,
         {"error box page failed", "ticker"},
         TStartup::TOutcome::Done},
        {"a height that is no number: the width is not applied",
         "[INFO]\r\nVerzija=v1.1\r\nVisina=sto\r\nSirina=800\r\n" + kStation,
         std::nullopt,
         false,
         {page, "news ", "list", "list loaded", "error box 'sto' is not a valid integer value", "ticker"},
         TStartup::TOutcome::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TChain chain(c.download, c.earlierCopy);
        chain.window.pageThrows = c.pageThrows;
        TStartup& startup = chain.Make();
        EXPECT_FALSE(startup.Ended());
        startup.Start();
        EXPECT_EQ(chain.log, Before(c.log)) << Joined(chain.log);
        EXPECT_EQ(chain.Outcome(), c.outcome);
        EXPECT_TRUE(startup.Ended());
    }
}

// Each wait holds the chain: nothing of a later step runs until the download,
// the list or the box has ended.
TEST(StartupChain, EachWaitHoldsTheStepsAfterIt)
{
    TChain chain("[INFO]\r\nVerzija=v1.0\r\nPoruka=Dobro dosli\r\n" + kStation);
    chain.transfer.holdAnswers = true;
    chain.window.holdList = true;
    chain.boxes.holdOpen = true;
    TStartup& startup = chain.Make();
    startup.Start();

    EXPECT_EQ(chain.log, Before({}).mid(0, 4)) << "the download waits: " << Joined(chain.log);
    EXPECT_FALSE(startup.Ended());
    ASSERT_TRUE(chain.transfer.AnswerNow());
    EXPECT_EQ(chain.log, Before({"page " + kBase, "news ", "list"})) << Joined(chain.log);
    chain.window.EndList();
    EXPECT_EQ(chain.log.mid(chain.log.size() - 2), (QStringList{"list loaded", "box " + kNotice}));
    ASSERT_TRUE(chain.boxes.Answer());
    EXPECT_EQ(chain.log.back(), QStringLiteral("box Dobro dosli"));
    EXPECT_FALSE(chain.Outcome());
    ASSERT_TRUE(chain.boxes.Answer());
    EXPECT_EQ(chain.log.back(), QStringLiteral("ticker"));
    EXPECT_EQ(chain.Outcome(), TStartup::TOutcome::Done);
    EXPECT_EQ(chain.boxes.closedByProgram, 0);
}

TEST(StartupChain, ALocalCopyThatCannotBeWrittenEndsItAfterItsBox)
{
    TChain chain("[INFO]\r\nVerzija=v1.1\r\n" + kStation);
    WriteBytes(chain.folder.filePath(QStringLiteral("TEMP")), "a file, not a folder");
    chain.copy = chain.folder.filePath(QStringLiteral("TEMP/lista.dat"));
    chain.boxes.holdOpen = true;
    TStartup& startup = chain.Make();
    startup.Start();
    EXPECT_EQ(chain.log, QStringList(Before({}).mid(0, 4)) << "box " + kFatal) << Joined(chain.log);
    EXPECT_FALSE(chain.Outcome()) << "the box waits for OK";
    ASSERT_TRUE(chain.boxes.Answer());
    EXPECT_EQ(chain.Outcome(), TStartup::TOutcome::CopyNotWritten);
    EXPECT_EQ(chain.log.back(), "box " + kFatal) << "nothing after it";
}

// A close of the loading window or a termination request (Abandon) ends the
// chain where it stands: the box up is closed, nothing later runs, and it
// ends as the listener's leaving, except for a copy that was not written.
TEST(StartupChain, AbandonedItEndsWhereItStands)
{
    const QByteArray notices = "[INFO]\r\nVerzija=v1.0\r\nPoruka=Dobro dosli\r\nVisina=sto\r\n" + kStation;
    enum class TWait { Download, List, Box };
    struct Case {
        const char* what;
        TWait wait;
        QString boxText;   // the box up when abandoned
        int answersBefore; // boxes answered before it
        TStartup::TOutcome outcome;
    };
    const Case cases[] = {
        {"during the download", TWait::Download, {}, 0, TStartup::TOutcome::Abandoned},
        {"while the list fills", TWait::List, {}, 0, TStartup::TOutcome::Abandoned},
        {"during the version notice", TWait::Box, kNotice, 0, TStartup::TOutcome::Abandoned},
        {"during the server's message", TWait::Box, QStringLiteral("Dobro dosli"), 1, TStartup::TOutcome::Abandoned},
        {"during an error box", TWait::Box, QStringLiteral("'sto' is not a valid integer value"), 2,
         TStartup::TOutcome::Abandoned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TChain chain(notices);
        chain.transfer.holdAnswers = c.wait == TWait::Download;
        chain.window.holdList = c.wait == TWait::List;
        chain.boxes.holdOpen = true;
        TStartup& startup = chain.Make();
        startup.Start();
        for (int i = 0; i < c.answersBefore; ++i)
            ASSERT_TRUE(chain.boxes.Answer());
        if (c.wait == TWait::Box) {
            ASSERT_TRUE(chain.log.back().endsWith(c.boxText)) << Joined(chain.log);
        }
        const QStringList before = chain.log;
        ASSERT_FALSE(startup.Ended());

        startup.Abandon();
        EXPECT_EQ(chain.Outcome(), c.outcome);
        EXPECT_TRUE(startup.Ended());
        EXPECT_EQ(chain.boxes.closedByProgram, c.wait == TWait::Box ? 1 : 0);
        EXPECT_EQ(chain.boxes.Open(), 0);
        EXPECT_EQ(chain.transfer.Abandoned(), c.wait == TWait::Download);
        // What was waited for ends later, or never: nothing more comes of it.
        chain.window.EndList();
        startup.Abandon();
        EXPECT_EQ(chain.log, before) << Joined(chain.log);
        EXPECT_EQ(chain.finished->count(), 1);
    }
}

// A transfer abandoned from elsewhere (the fake's answer, as a close during
// the body): the chain stops after the download, and a copy not written
// stays that, also when the listener leaves during its box.
TEST(StartupChain, TheTransfersOwnAbandonAndTheFatalBoxEndItTheirWay)
{
    {
        TChain chain("[INFO]\r\nVerzija=v1.0\r\n" + kStation);
        const auto answer = chain.transfer.answer;
        chain.transfer.answer = [&](const QString& url, QIODevice& sink) {
            chain.transfer.Abandon();
            return answer(url, sink);
        };
        chain.Make().Start();
        EXPECT_EQ(chain.log, Before({})) << Joined(chain.log);
        EXPECT_EQ(chain.Outcome(), TStartup::TOutcome::Abandoned);
    }
    {
        TChain chain("[INFO]\r\nVerzija=v1.1\r\n" + kStation);
        WriteBytes(chain.folder.filePath(QStringLiteral("TEMP")), "a file, not a folder");
        chain.copy = chain.folder.filePath(QStringLiteral("TEMP/lista.dat"));
        chain.boxes.holdOpen = true;
        TStartup& startup = chain.Make();
        startup.Start();
        startup.Abandon();
        EXPECT_EQ(chain.Outcome(), TStartup::TOutcome::CopyNotWritten);
        EXPECT_EQ(chain.boxes.closedByProgram, 1);
    }
}

// A termination request can come before the loop's first turn has started
// the chain: it then never starts.
TEST(StartupChain, AbandonedBeforeItStartsItNeverRuns)
{
    TChain chain("[INFO]\r\nVerzija=v1.0\r\n" + kStation);
    TStartup& startup = chain.Make();
    startup.Abandon();
    startup.Start();
    EXPECT_TRUE(chain.log.isEmpty()) << Joined(chain.log);
    EXPECT_EQ(chain.Outcome(), TStartup::TOutcome::Abandoned);
    EXPECT_TRUE(chain.transfer.asked.isEmpty());
}

TEST(StartupChain, AListThatFailsMidwaySkipsTheRest)
{
    TChain chain("[INFO]\r\nVerzija=v1.0\r\nPoruka=Dobro dosli\r\n" + kStation);
    chain.window.holdList = true;
    TStartup& startup = chain.Make();
    startup.Start();
    chain.window.EndList(std::make_exception_ptr(std::runtime_error("list failed")));
    EXPECT_EQ(chain.log, Before({"page " + kBase, "news ", "list", "error box list failed", "ticker"}))
        << Joined(chain.log);
    EXPECT_EQ(chain.Outcome(), TStartup::TOutcome::Done);
}
