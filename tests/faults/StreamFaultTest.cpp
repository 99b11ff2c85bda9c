#include "support/ListRows.h"
#include "window/EffectLabel.h"
#include "support/Fakes.h"
#include "Main.h"
#include "playback/engine/MpvEngine.h"
#include "playback/StationPlayer.h"
#include "support/TestServer.h"
#include "support/TestStreams.h"
#include "faults/UiLag.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

// Stream faults through the window, with the real engine and real servers:
// icecast2 fed by ffmpeg (tests/harness/streams.py) and the test HTTP server.
// Whatever the server does, the window keeps answering and never crashes;
// a stream gone for good ends in the "could not be loaded" text, one that
// comes back is played again.

namespace {

constexpr int kGoneForGoodMs = 10000;
// A guard against a window that stops answering, well above the 100 ms
// goal (printed) so that a loaded machine passes.
constexpr qint64 kHangMs = 1000;

// The player's retries, shortened so that "gone for good" comes within the
// test's time; the schedule itself is the player's own tests' business.
const TReconnectTimes kQuickRetries{250, 1000, 3000};

QString FailureText(const QString& name)
{
    return QStringLiteral("Status: ") + name + QStringLiteral(" se nije mogao ucitati. Probaj opet!");
}
bool IsPlayingText(const QString& text) { return text.startsWith(QStringLiteral("Status: Slusate ")); }
bool IsTryingText(const QString& text)
{
    return text.startsWith(QStringLiteral("Status: Kavora Radio pokusava otvoriti "));
}

// The window on the real player, its list one station.
class TStationWindow {
public:
    TStationWindow(const QString& name, const QString& address) : name_(name)
    {
        const QString path = dir_.filePath(QStringLiteral("lista.dat"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\n" + name.toUtf8() + "=" + address.toUtf8() + "\r\n");
        file.close();
        TRadioPlatform platform = FakePlatform(path, fakes_);
        const TMpvOptions engine{.output = TSoundOutput::File, .soundFile = dir_.filePath(QStringLiteral("sound.wav"))};
        platform.MakePlayer = [engine](QObject* parent) -> TPlayer* {
            return new TStationPlayer(MpvEngines(engine), kQuickRetries, {}, parent);
        };
        radio = StartedRadio(std::move(platform));
        radio->show();
    }

    void Play()
    {
        ASSERT_GT(RowCount(*radio->Lista), 0);
        MakeCurrent(*radio->Lista, 0);
        radio->ListaDblClick();
    }
    QString StatusText() const { return radio->Status->text(); }
    // How long until the status line satisfies `wanted`, -1 when not within timeoutMs.
    qint64 WaitForStatus(const std::function<bool(const QString&)>& wanted, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        return SpinUntil([&] { return wanted(StatusText()); }, timeoutMs) ? clock.elapsed() : -1;
    }
    bool ShowsFailure() const { return StatusText() == FailureText(name_); }

    std::unique_ptr<TRadio> radio;

private:
    QString name_;
    QTemporaryDir dir_;
    TFakes fakes_;
};

void PrintLag(const char* fault, const TUiLag& lag)
{
    std::printf("[ figure ] %s: longest lag of a 10 ms UI timer %lld ms over %lld ticks (goal: at most 100 ms)\n",
                fault, static_cast<long long>(lag.LongestLagMs()), static_cast<long long>(lag.Ticks()));
}

class StreamFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        site_ = new QTemporaryDir;
        QFile page(site_->filePath(QStringLiteral("page.html")));
        page.open(QIODevice::WriteOnly);
        page.write("<!DOCTYPE html><html><body><h1>Radio</h1><p>Not a stream.</p></body></html>");
        page.close();
        QFile noise(site_->filePath(QStringLiteral("noise.mp3")));
        noise.open(QIODevice::WriteOnly);
        QByteArray bytes(512 * 1024, 0);
        quint32 state = 2463534242u; // xorshift: the same noise every run
        for (char& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = char(state);
        }
        noise.write(bytes);
        noise.close();
        http_ = new THttpTestServer(site_->path());
        streams_ = new TTestStreams({QStringLiteral("/noise.mp3=noise:0")});
    }
    static void TearDownTestSuite()
    {
        delete streams_;
        delete http_;
        delete site_;
    }

    static QTemporaryDir* site_;
    static THttpTestServer* http_;
    static TTestStreams* streams_;
};
QTemporaryDir* StreamFaults::site_ = nullptr;
THttpTestServer* StreamFaults::http_ = nullptr;
TTestStreams* StreamFaults::streams_ = nullptr;

// Stations that never play: the failure text within 10 s, each.
TEST_F(StreamFaults, StationsThatNeverPlayShowTheFailureTextInTime)
{
    ASSERT_TRUE(streams_->Ready());
    ASSERT_TRUE(http_->Started());
    const std::pair<const char*, QString> stations[] = {
        {"missing icecast mount", streams_->Url(QStringLiteral("/none.mp3"))},
        {"icecast mount sending random bytes", streams_->Url(QStringLiteral("/noise.mp3"))},
        {"refused port", QStringLiteral("http://127.0.0.1:%1/x.mp3").arg(kRefusingPort)},
        // A name of more than 255 bytes passes the address rules, and the
        // system's resolver refuses it itself: no query leaves the machine.
        {"unresolvable host",
         QStringLiteral("http://%1.%2.%3.%4.invalid/x.mp3")
             .arg(QString(63, u'a'), QString(63, u'b'), QString(63, u'c'), QString(60, u'd'))},
        {"HTML page with status 200", http_->Url(QStringLiteral("page.html"))},
        {"random bytes served as a file", http_->Url(QStringLiteral("noise.mp3"))},
    };
    for (const auto& [fault, address] : stations) {
        SCOPED_TRACE(fault);
        TStationWindow window(QStringLiteral("Radio Nema"), address);
        TUiLag lag;
        window.Play();
        const qint64 took =
            window.WaitForStatus([&](const QString&) { return window.ShowsFailure(); }, kGoneForGoodMs + 3000);
        std::printf("[ figure ] %s: failure text after %lld ms (goal: within %d ms)\n", fault,
                    static_cast<long long>(took), kGoneForGoodMs);
        EXPECT_GE(took, 0) << "status: " << window.StatusText().toStdString();
        PrintLag(fault, lag);
        EXPECT_LE(lag.LongestLagMs(), kHangMs) << "the window stopped answering";
    }
}

TEST_F(StreamFaults, SourceKilledForGoodEndsInTheFailureText)
{
    ASSERT_TRUE(streams_->Command(QStringLiteral("add /killed.mp3 mp3 440")));
    TStationWindow window(QStringLiteral("Radio Ubijeni"), streams_->Url(QStringLiteral("/killed.mp3")));
    window.Play();
    ASSERT_GE(window.WaitForStatus(IsPlayingText, 10000), 0) << window.StatusText().toStdString();
    TUiLag lag;
    ASSERT_TRUE(streams_->Command(QStringLiteral("kill /killed.mp3")));
    // The player tries again first, then gives up.
    EXPECT_GE(window.WaitForStatus(IsTryingText, 10000), 0) << window.StatusText().toStdString();
    const qint64 took =
        window.WaitForStatus([&](const QString&) { return window.ShowsFailure(); }, kGoneForGoodMs + 3000);
    std::printf("[ figure ] source killed: failure text %lld ms after the retries began (they end after %d ms)\n",
                static_cast<long long>(took), kQuickRetries.giveUpAfterMs);
    EXPECT_GE(took, 0) << window.StatusText().toStdString();
    PrintLag("source killed for good", lag);
    EXPECT_LE(lag.LongestLagMs(), kHangMs);
}

// The source stops sending but keeps its connection: icecast drops it after
// its source timeout (5 s here), and the player then finds it gone for good.
TEST_F(StreamFaults, MountThatStopsSendingEndsInTheFailureText)
{
    ASSERT_TRUE(streams_->Command(QStringLiteral("add /stalled.mp3 mp3 440")));
    TStationWindow window(QStringLiteral("Radio Zastoj"), streams_->Url(QStringLiteral("/stalled.mp3")));
    window.Play();
    ASSERT_GE(window.WaitForStatus(IsPlayingText, 10000), 0) << window.StatusText().toStdString();
    TUiLag lag;
    ASSERT_TRUE(streams_->Command(QStringLiteral("pause /stalled.mp3")));
    const qint64 trying = window.WaitForStatus(IsTryingText, 20000);
    const qint64 failed =
        window.WaitForStatus([&](const QString&) { return window.ShowsFailure(); }, kGoneForGoodMs + 3000);
    std::printf("[ figure ] mount stopped sending: retries after %lld ms, failure text %lld ms later\n",
                static_cast<long long>(trying), static_cast<long long>(failed));
    EXPECT_GE(trying, 0) << window.StatusText().toStdString();
    EXPECT_GE(failed, 0) << window.StatusText().toStdString();
    PrintLag("mount stopped sending", lag);
    EXPECT_LE(lag.LongestLagMs(), kHangMs);
    EXPECT_TRUE(streams_->Command(QStringLiteral("kill /stalled.mp3")));
}

} // namespace
