/*
 * Checks the text the window puts on its status line, and what activating a row of the list asks
 * of the player and the shell. A window built over fakes receives player states and bit rates, and
 * the tests compare its line with the exact text expected. Most window tests report states by hand
 * through the fake player; one puts a TStationPlayer over fake engines instead, so that a rate
 * travels from engine to player to line. The row test needs no window and calls ActivateSelection
 * directly.
 */
#include "window/ActivateSelection.h"
#include "window/EffectLabel.h"
#include "playback/StationPlayer.h"
#include "support/Fakes.h"
#include "Main.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace {

// The window over fakes; the directory download fails, which leaves an empty
// list and the status line to the player.
// makePlayer: in place of the fake player (`player` then stays null).
struct TRadioOverFakes {
    // Declared before radio, so it is destroyed after it: the directory holding the window's local
    // copy path outlasts the window.
    QTemporaryDir dir;
    // Not owned here: it is set when the window calls MakePlayer, which happens inside the
    // constructor, so tests can use it as soon as the object exists.
    TFakePlayer* player = nullptr;
    TFakeShell* shell = nullptr;
    std::unique_ptr<TRadio> radio;

    // An empty function tests false, so the default argument selects the fake player.
    explicit TRadioOverFakes(std::function<TPlayer*(QObject*)> makePlayer = {})
    {
        TRadioPlatform p;
        p.MakePlayer = makePlayer ? std::move(makePlayer)
                                  : [this](QObject* parent) -> TPlayer* { return player = new TFakePlayer(parent); };
        p.MakeWebPane = [](QWidget* parent) -> TWebPane* { return new TFakeWebPane(parent); };
        auto fakeShell = std::make_unique<TFakeShell>();
        // Taken before the move below, which hands ownership to the platform and leaves fakeShell
        // null.
        shell = fakeShell.get();
        p.Shell = std::move(fakeShell);
        p.Transfer = std::make_unique<TFakeTransfer>();
        p.MessageBoxes = std::make_unique<TFakeMessageBoxes>();
        p.DirectoryBaseUrl = QStringLiteral("http://127.0.0.1:1/");
        // Nothing writes this file beforehand, so the window starts with no local copy to list
        // from.
        p.LocalCopyPath = dir.filePath(QStringLiteral("lista.dat"));
        radio = StartedRadio(std::move(p));
    }
    QString StatusLine() const { return radio->Status->text(); }
};

} // namespace

TEST(StatusLine, FollowsThePlayersState)
{
    // One report to the window and the whole line it must leave behind.
    struct Case {
        TPlayState state;
        int bitRate;
        QString name;
        QString expected;
    };
    // A text of no player state. It tells a line left alone from one that was emptied, which is
    // what Stopped expects.
    const QString before = QStringLiteral("(unchanged)");
    // The rate comes in bits per second and is shown in whole thousands, rounded down: 128000
    // gives 128, and 999 gives 0 yet still counts as a known rate. Zero and negative rates leave
    // the line as it was.
    const Case cases[] = {
        {TPlayState::Transitioning, 0, QStringLiteral("Radio Tuzla"),
         QStringLiteral("Status: Kavora Radio pokusava otvoriti Radio Tuzla..")},
        {TPlayState::Playing, 128000, QStringLiteral("Radio Tuzla"),
         QStringLiteral("Status: Slusate Radio Tuzla sa brzinom od 128 Kbit/s..")},
        {TPlayState::Playing, 64000, QStringLiteral("Radio Tuzla"),
         QStringLiteral("Status: Slusate Radio Tuzla sa brzinom od 64 Kbit/s..")},
        {TPlayState::Playing, 999, QStringLiteral("Radio Tuzla"),
         QStringLiteral("Status: Slusate Radio Tuzla sa brzinom od 0 Kbit/s..")},
        // Sound, but no rate announced or measured yet: the line waits for it.
        {TPlayState::Playing, 0, QStringLiteral("Radio Tuzla"), before},
        {TPlayState::Playing, -128000, QStringLiteral("Radio Tuzla"), before},
        {TPlayState::Ready, 0, QStringLiteral("Radio Tuzla"),
         QStringLiteral("Status: Radio Tuzla se nije mogao ucitati. Probaj opet!")},
        {TPlayState::Stopped, 0, QStringLiteral("Radio Tuzla"), QString()},
        // Before any station was started the name is empty.
        {TPlayState::Transitioning, 0, QString(), QStringLiteral("Status: Kavora Radio pokusava otvoriti ..")},
        {TPlayState::Ready, 0, QString(), QStringLiteral("Status:  se nije mogao ucitati. Probaj opet!")},
        // Other states leave the line as it is.
        {TPlayState::MediaEnded, 0, QStringLiteral("Radio Tuzla"), before},
        {TPlayState::Fresh, 0, QStringLiteral("Radio Tuzla"), before},
    };
    for (const Case& c : cases) {
        // A new window for each case, so no state or text carries over from the case before.
        TRadioOverFakes w;
        // The name and the marker text go in before Report, because the line is read right after
        // it with no event loop turn between.
        w.player->status.stationName = c.name;
        w.radio->Status->setText(before);
        w.player->Report(c.state, c.bitRate);
        EXPECT_EQ(w.StatusLine(), c.expected) << "state " << int(c.state) << " rate " << c.bitRate;
    }
}

// The player counts as playing from the first sound, but the line keeps the "trying" text until a
// rate is known, then names the rate and follows its later changes.
TEST(StatusLine, ThePlayingTextComesWithAKnownRate)
{
    const QString a = QStringLiteral("http://127.0.0.1:1/a.mp3");
    const QString trying = QStringLiteral("Status: Kavora Radio pokusava otvoriti Radio Tuzla..");
    const auto playing = [](int kbps) {
        return QStringLiteral("Status: Slusate Radio Tuzla sa brzinom od %1 Kbit/s..").arg(kbps);
    };
    struct Case {
        const char* what;
        // Gets the engine list by reference, as engines join it only while the player works.
        std::function<void(TStationPlayer&, QList<TFakeEngine*>&)> start; // up to the first sound
        QString atFirstSound;
        std::function<void(TFakeEngine&)> after; // on the engine that sounds
        QString then;
    };
    // A start with sound but a rate of 0, meaning unknown. The engine is fetched after Play, since
    // the list is empty until then.
    const auto plainOpen = [a](TStationPlayer& p, QList<TFakeEngine*>& e) {
        p.Play({QStringLiteral("Radio Tuzla"), a});
        e.front()->Play(0);
    };
    const Case cases[] = {
        {"the rate is announced with the first sound",
         [a](TStationPlayer& p, QList<TFakeEngine*>& e) {
             p.Play({QStringLiteral("Radio Tuzla"), a});
             e.front()->Play(128000);
         },
         playing(128), [](TFakeEngine&) {}, playing(128)},
        {"the rate is measured after the first sound", plainOpen, trying,
         [](TFakeEngine& e) { e.MeasureBitRate(127000); }, playing(127)},
        // The engine reports a change only when it is more than a waver.
        {"a measured rate the engine moves later is named anew", plainOpen, trying,
         [](TFakeEngine& e) {
             e.MeasureBitRate(127000);
             // Both measurements arrive before the line is read, so the expected 96 shows that the
             // second replaced the first.
             e.MeasureBitRate(96000);
         },
         playing(96)},
        {"a rate named at the first sound follows the engine's",
         [a](TStationPlayer& p, QList<TFakeEngine*>& e) {
             p.Play({QStringLiteral("Radio Tuzla"), a});
             e.front()->Play(128000);
         },
         playing(128), [](TFakeEngine& e) { e.MeasureBitRate(96000); }, playing(96)},
        {"opened ahead, measured while held back",
         [a](TStationPlayer& p, QList<TFakeEngine*>& e) {
             // The engine opens and sounds before the user's Play, and its rate of 128000 is
             // already measured by then. Play with the same address therefore shows 128 at once,
             // without waiting for another measurement.
             p.HeadStart(a);
             e.back()->Play(0);
             e.back()->MeasureBitRate(128000);
             p.Play({QStringLiteral("Radio Tuzla"), a});
         },
         playing(128), [](TFakeEngine&) {}, playing(128)},
        {"opened ahead, measured once let out",
         [a](TStationPlayer& p, QList<TFakeEngine*>& e) {
             p.HeadStart(a);
             // Here the held-back engine has no rate yet, so the line still says "trying" after
             // Play, until 127000 is measured.
             e.back()->Play(0);
             p.Play({QStringLiteral("Radio Tuzla"), a});
         },
         trying, [](TFakeEngine& e) { e.MeasureBitRate(127000); }, playing(127)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list and the pointer are declared before the window because its player is built on
        // them; they are destroyed after it.
        QList<TFakeEngine*> engines;
        TStationPlayer* player = nullptr;
        TRadioOverFakes w([&](QObject* parent) -> TPlayer* {
            return player = new TStationPlayer(FakeEngines(engines), {}, {}, parent);
        });
        c.start(*player, engines);
        // Checked beside the line on purpose: in the cases without a rate the state is already
        // Playing while the text is still the "trying" one.
        EXPECT_EQ(player->Status().state, TPlayState::Playing) << "playing from the first sound";
        EXPECT_EQ(w.StatusLine(), c.atFirstSound);
        TFakeEngine* heard = nullptr;
        // Found by its sounding flag and not by its place in the list, so a case does not depend
        // on how many engines the player made.
        for (TFakeEngine* engine : engines)
            if (engine->sounding)
                heard = engine;
        ASSERT_NE(heard, nullptr);
        c.after(*heard);
        EXPECT_EQ(w.StatusLine(), c.then);
        EXPECT_EQ(player->Status().state, TPlayState::Playing);
    }
}

// The click must reach the player exactly once and clear the line.
TEST(StatusLine, StopButtonStopsThePlayerAndEmptiesTheLine)
{
    TRadioOverFakes w;
    w.player->status.stationName = QStringLiteral("Radio Tuzla");
    w.player->Report(TPlayState::Playing, 128000);
    // Without this, a line that had never been filled would pass the check for an empty one.
    ASSERT_FALSE(w.StatusLine().isEmpty());
    w.radio->StopBTN->click();
    EXPECT_EQ(w.player->stops, 1);
    EXPECT_EQ(w.StatusLine(), QString());
    // That Stop keeps the station's name is the player's: see StatusValue.
}

// The list is empty, so there is no row to act on. The "x" shows that the click does not touch the
// line either.
TEST(StatusLine, PlayWithoutSelectionDoesNothing)
{
    TRadioOverFakes w;
    w.radio->Status->setText(QStringLiteral("x"));
    w.radio->PlayBTN->click();
    EXPECT_TRUE(w.player->assigned.isEmpty());
    EXPECT_TRUE(w.shell->opened.isEmpty());
    EXPECT_EQ(w.StatusLine(), QStringLiteral("x"));
}

// A station row is assigned to the player and gives it its name, a web link goes to the shell, and
// a heading or a missing row does nothing.
TEST(ActivateSelection, ActsByRowKind)
{
    struct Case {
        const char* what;
        // Empty stands for no selection and reaches ActivateSelection as a null pointer.
        std::optional<TDirectoryRow> row;
        QStringList assigned;
        QStringList opened;
        QString name; // the player's station name afterwards
    };
    // A name set beforehand, so a row that must not change the player's name can be told from one
    // that does.
    const QString before = QStringLiteral("Earlier Station");
    auto row = [](TRowKind kind, const char* caption, const char* address) {
        TDirectoryRow r;
        r.caption = QString::fromUtf8(caption);
        r.address = QString::fromUtf8(address);
        r.kind = kind;
        return r;
    };
    // The heading carries a web address to show that the row's kind decides, not the address.
    // Links open for http and https in either letter case, with the address passed on unchanged; a
    // program path or a file address opens nothing.
    const Case cases[] = {
        {"no selection", std::nullopt, {}, {}, before},
        {"heading", row(TRowKind::Heading, "\u00a4 BiH", "http://radio.example/"), {}, {}, before},
        {"link http", row(TRowKind::Link, "\u2022 News", "http://news.example/"), {}, {"http://news.example/"}, before},
        {"link https",
         row(TRowKind::Link, "\u2022 News", "https://news.example/"),
         {},
         {"https://news.example/"},
         before},
        {"link HTTPS",
         row(TRowKind::Link, "\u2022 News", "HTTPS://NEWS.example/"),
         {},
         {"HTTPS://NEWS.example/"},
         before},
        {"link to a program", row(TRowKind::Link, "\u2022 Tool", "C:\\Windows\\system32\\calc.exe"), {}, {}, before},
        {"link to a local file", row(TRowKind::Link, "\u2022 Tool", "file:///usr/bin/xterm"), {}, {}, before},
        {"station",
         row(TRowKind::Station, "Radio Tuzla", "http://stream.example/tuzla"),
         {"http://stream.example/tuzla"},
         {},
         QStringLiteral("Radio Tuzla")},
    };
    for (const Case& c : cases) {
        TFakePlayer player;
        player.status.stationName = before;
        TFakeShell shell;
        // The pointer refers to the row inside the case, which outlives the call.
        ActivateSelection(c.row ? &*c.row : nullptr, player, shell);
        EXPECT_EQ(player.assigned, c.assigned) << c.what;
        EXPECT_EQ(shell.opened, c.opened) << c.what;
        EXPECT_EQ(player.Status().stationName, c.name) << c.what;
    }
}
