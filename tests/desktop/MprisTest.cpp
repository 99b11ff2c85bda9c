// The desktop's media controls, driven by the real MPRIS client (playerctl)
// over a private session bus, against a window running on fakes.
#include "window/EffectLabel.h"
#include "support/Fakes.h"
#include "support/ListRows.h"
#include "Main.h"
#include "desktop/MprisService.h"
#include "features/DesktopFeatures.h"
#include "features/PublishOnDesktop.h"
#include "features/WindowFeatures.h"
#include "desktop/PrivateBus.h"
#include "text/TextDecoding.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusPendingCall>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <optional>

namespace {

// These have to equal the entries of the directory below once it is decoded: rows are looked up by
// caption, and the addresses given to the player are compared with the two URLs.
const QString kSlager = QStringLiteral("Radio \u0160lager");
const QString kCacak = QStringLiteral("Radio \u010Ca\u010Dak");
const QString kSlagerUrl = QStringLiteral("http://127.0.0.1:9/slager");
const QString kCacakUrl = QStringLiteral("http://127.0.0.1:9/cacak");

// A directory in the region's code page: a link, a heading, two stations.
constexpr char kDirectory[] = "[INFO]\r\nVerzija=v1.1\r\n"
                              "[LINKS]\r\nPortal=https://portal.example/\r\n"
                              "[BiH]\r\n\xA4 Sarajevo=\r\nRadio \x8Alager=http://127.0.0.1:9/slager\r\n"
                              "[SRB]\r\nRadio \xC8"
                              "a\xE8"
                              "ak=http://127.0.0.1:9/cacak\r\n";

// Reads playerctl's metadata table into a map from key to value. A line's first word is the player
// and its second the key; the rest is the value.
std::map<QString, QString> ParseMetadata(const QString& out)
{
    // "kavoraradio xesam:title    Some title"
    std::map<QString, QString> fields;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Splitting gives the key, but the value comes from the whole line to keep its inner
        // spaces: for the line above, section 2 onward is "   Some title", trimmed to "Some
        // title". Apostrophes are dropped throughout, so the quotes around a track id do not get
        // in the way of comparing it, and a title that holds one loses it too.
        if (parts.size() >= 2)
            fields[parts[1]] = line.section(QLatin1Char(' '), 2).trimmed().remove(QLatin1Char('\''));
    }
    return fields;
}

// Runs a whole window on fakes, with its media controls published on a private bus. Tests act from
// either side, through playerctl or the window's own controls, and then look at the other side and
// at what the fake player recorded.
class Mpris : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.Started()) << "dbus-daemon did not start";
        // The same directory as the local copy and from the server.
        QFile copy(dir.filePath(QStringLiteral("lista.dat")));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        // The array ends in the literal's terminating zero, which is not part of the directory:
        // hence the 1 taken off.
        copy.write(kDirectory, sizeof kDirectory - 1);
        copy.close();
        TRadioPlatform platform = FakePlatform(copy.fileName(), fakes);
        fakes.transfer->answer = [](const QString&, QIODevice& sink) {
            sink.write(kDirectory, sizeof kDirectory - 1);
            TTransferOutcome done;
            done.complete = true;
            done.httpStatus = 200;
            return done;
        };
        radio = StartedRadio(std::move(platform));
        // A link, a heading and two stations; the section names and the version line make no rows.
        // The tests count on this order when they step through the list.
        ASSERT_EQ(RowCount(*radio->Lista), 4);
        features = StartWindowFeatures(*radio);
        mpris = PublishOnDesktop(*radio, features->Volume(), bus.Connect(QStringLiteral("program")));
        ASSERT_TRUE(mpris);
    }

    // A failed ASSERT leaves this helper and not the test that called it: the test runs on with
    // the row that was current before.
    void Select(const QString& caption)
    {
        const QModelIndex row = RowWithCaption(*radio->Lista, caption);
        ASSERT_TRUE(row.isValid()) << caption.toStdString();
        MakeCurrent(*radio->Lista, row.row());
    }
    void Unselect() { MakeCurrent(*radio->Lista, -1); }
    // Clicks the window's Play and then reports, in the player's place, that the stream sounds at
    // 128000 bits a second. Without the report the station would still count as connecting.
    void StartStation(const QString& caption)
    {
        Select(caption);
        radio->PlayBTNClick();
        fakes.player->Report(TPlayState::Playing, 128000);
    }
    void SetTitle(const QString& title) { fakes.player->SetTitle(title); }
    // The -p option keeps a command to this program's player, whatever else is on the bus.
    TClientRun Client(const QStringList& arguments)
    {
        return Playerctl(bus, QStringList{QStringLiteral("-p"), QStringLiteral("kavoraradio")} + arguments);
    }
    QString Status() { return Client({QStringLiteral("status")}).out.trimmed(); }
    // The exit code is only expected, not asserted, so after a failure the caller goes on with
    // whatever was printed and its own comparisons fail as well.
    std::map<QString, QString> Metadata()
    {
        const TClientRun run = Client({QStringLiteral("metadata")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return ParseMetadata(run.out);
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // service goes before the features and the window it was made from, and the fakes, the
    // directory and the bus outlast them all.
    TPrivateBus bus;
    QTemporaryDir dir;
    TFakes fakes;
    std::unique_ptr<TRadio> radio;
    std::unique_ptr<TWindowFeatures> features;
    std::unique_ptr<TMprisService> mpris;
};

TEST_F(Mpris, PlayStartsTheSelectedStationAndStopStopsIt)
{
    Select(kSlager);
    ASSERT_EQ(Client({QStringLiteral("play")}).exitCode, 0);
    // Comparing the whole list also shows that the address was assigned once and not twice.
    EXPECT_EQ(fakes.player->assigned, QStringList{kSlagerUrl});
    EXPECT_EQ(radio->FRadio->Status().stationName, kSlager);
    EXPECT_EQ(radio->Status->text(), QStringLiteral("Status: Kavora Radio pokusava otvoriti ") + kSlager + "..");
    // MPRIS knows Playing, Paused and Stopped and has no word for connecting, so a station on its
    // way has to appear as one of these.
    EXPECT_EQ(Status(), QStringLiteral("Playing")); // still connecting

    fakes.player->Report(TPlayState::Playing, 128000);
    EXPECT_EQ(Status(), QStringLiteral("Playing"));

    ASSERT_EQ(Client({QStringLiteral("stop")}).exitCode, 0);
    EXPECT_EQ(fakes.player->stops, 1);
    EXPECT_EQ(radio->Status->text(), QString());
    EXPECT_EQ(Status(), QStringLiteral("Stopped"));
}

// The last station started is Čačak. Each case stops it and puts the list where there is no
// station to take, so that Play has to go back to the remembered name and address.
TEST_F(Mpris, PlayWithoutAStationSelectedRestartsTheLastOne)
{
    const struct {
        const char* name;
        QString selected; // empty: nothing selected
    } cases[] = {
        {"nothing selected", {}},
        {"a link selected", QStringLiteral("\u2022 Portal")},
        {"a heading selected", QStringLiteral("\u00A4 Sarajevo")},
    };
    StartStation(kCacak);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client({QStringLiteral("stop")});
        // Cleared in each pass, because the pass before assigned the same address: without this, a
        // Play that did nothing would still find it in the list.
        fakes.player->assigned.clear();
        if (c.selected.isEmpty())
            Unselect();
        else
            Select(c.selected);
        ASSERT_EQ(Client({QStringLiteral("play")}).exitCode, 0);
        EXPECT_EQ(fakes.player->assigned, QStringList{kCacakUrl});
        EXPECT_EQ(radio->FRadio->Status().stationName, kCacak);
        EXPECT_TRUE(fakes.shell->opened.isEmpty()) << "Play opened a link";
    }
}

TEST_F(Mpris, PlayWithNothingEverPlayedDoesNothing)
{
    Unselect();
    const QString before = radio->Status->text();
    // The exit code is not looked at: what counts is that the player got no address and that the
    // status line and the playback state are as they were.
    Client({QStringLiteral("play")});
    EXPECT_TRUE(fakes.player->assigned.isEmpty());
    EXPECT_EQ(radio->Status->text(), before);
    EXPECT_EQ(Status(), QStringLiteral("Stopped"));
}

// CanPlay is checked two ways for each position of the cursor, by asking for the property and by
// the last change announced on the bus; a client may rely on either.
TEST_F(Mpris, CanPlayOnlyWhilePlayWouldStartAStation)
{
    TPropertiesRecorder recorder(bus.Connect(QStringLiteral("listener")), mpris->ServiceName());
    QDBusConnection client = bus.Connect(QStringLiteral("client"));
    // The spin outlasts the call's own 5000 ms, so a call left without an answer has ended in an
    // error by then. It gives nullopt, which equals neither true nor false and so fails the
    // comparison in both directions.
    const auto canPlay = [&]() -> std::optional<bool> {
        QDBusMessage get =
            QDBusMessage::createMethodCall(mpris->ServiceName(), QStringLiteral("/org/mpris/MediaPlayer2"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("CanPlay");
        QDBusPendingCall pending = client.asyncCall(get, 5000);
        SpinUntil([&] { return pending.isFinished(); }, 6000);
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return reply.arguments().front().value<QDBusVariant>().variant().toBool();
    };
    // Searches from the newest change back, passing over those that concern other properties;
    // nullopt means that CanPlay has not been announced since the recorder was connected.
    const auto announced = [&]() -> std::optional<bool> {
        for (auto change = recorder.changes.crbegin(); change != recorder.changes.crend(); ++change)
            if (change->contains(QStringLiteral("CanPlay")))
                return change->value(QStringLiteral("CanPlay")).toBool();
        return std::nullopt;
    };
    // A view keeps its current row apart from its selection. The flag sets the two apart here, to
    // show that the cursor alone is enough for Play; with an empty caption it has no effect.
    const auto putCursorOn = [&](const QString& caption, bool selected) {
        if (caption.isEmpty()) {
            MakeCurrent(*radio->Lista, -1);
            return;
        }
        const QModelIndex row = RowWithCaption(*radio->Lista, caption);
        ASSERT_TRUE(row.isValid()) << caption.toStdString();
        MakeCurrent(*radio->Lista, row.row(), selected);
    };
    // The cases run on one window, each from where the last one left the cursor. No station is
    // started in the loop, so the last case, without a current row, is false again as the first
    // was.
    const struct {
        const char* name;
        QString current; // the list's current row; empty: none
        bool selected;
        bool canPlay;
    } cases[] = {
        {"no current row, nothing played yet", {}, false, false},
        {"a link row", QStringLiteral("\u2022 Portal"), true, false},
        {"a station row, selected", kSlager, true, true},
        {"a heading row", QStringLiteral("\u00A4 Sarajevo"), true, false},
        {"a station row under the cursor, not selected", kCacak, false, true},
        {"no current row again", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putCursorOn(c.current, c.selected);
        EXPECT_EQ(canPlay(), c.canPlay);
        // "!announced()" asks whether there was no announcement at all, not whether it said false.
        // An expected true therefore needs an announcement, while an expected false also passes
        // before the first one.
        EXPECT_TRUE(SpinUntil([&] { return announced() == c.canPlay || (!announced() && !c.canPlay); }, 2000))
            << "the last announcement does not say CanPlay " << c.canPlay;
    }

    // What CanPlay promises, Play keeps: the row under the cursor plays.
    putCursorOn(kCacak, false);
    ASSERT_EQ(Client({QStringLiteral("play")}).exitCode, 0);
    EXPECT_EQ(fakes.player->assigned, QStringList{kCacakUrl});
    // From now on there is a station to come back to, whatever the list shows.
    Client({QStringLiteral("stop")});
    // No row and a heading: in the table above both gave false, and now that Čačak has been played
    // both give true.
    for (const QString& elsewhere : {QString(), QStringLiteral("\u00A4 Sarajevo")}) {
        putCursorOn(elsewhere, true);
        EXPECT_EQ(canPlay(), true) << elsewhere.toStdString();
    }
}

// Next and Previous step through the station rows of the list shown
// (a link, a heading, Šlager, Čačak), the list's current row going along;
// CanGoNext and CanGoPrevious say where a step leads, announced as they change.
TEST_F(Mpris, NextAndPreviousPlayTheStationRowsAroundTheCurrentOne)
{
    TPropertiesRecorder recorder(bus.Connect(QStringLiteral("listener")), mpris->ServiceName());
    // The newest announced value of one property, or nullopt when no change has named it yet.
    const auto lastSaid = [&](const QString& property) -> std::optional<bool> {
        for (auto change = recorder.changes.crbegin(); change != recorder.changes.crend(); ++change)
            if (change->contains(property))
                return change->value(property).toBool();
        return std::nullopt;
    };
    Unselect();
    EXPECT_TRUE(mpris->CanGoNext()) << "nothing current: Next plays the first station";
    EXPECT_FALSE(mpris->CanGoPrevious());
    // Each step starts on the row where the one before ended. An empty address list marks a step
    // that has nowhere to go: it must start nothing and leave the current row in place.
    const struct {
        const char* command;
        QStringList assigned; // what the step plays
        QString current;      // the list's current row afterwards
        bool canGoNext, canGoPrevious;
    } steps[] = {
        {"next", {kSlagerUrl}, kSlager, true, false}, // the link and the heading skipped
        {"next", {kCacakUrl}, kCacak, false, true},
        {"next", {}, kCacak, false, true}, // the last station: nothing after it
        {"previous", {kSlagerUrl}, kSlager, true, false},
        {"previous", {}, kSlager, true, false}, // the heading and the link are no stations
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        fakes.player->assigned.clear();
        // Where there is nowhere to go, the client itself refuses the step,
        // and the service asked directly does nothing.
        const TClientRun run = Client({QString::fromLatin1(step.command)});
        // The client has to succeed exactly when the step has a station to play.
        EXPECT_EQ(run.exitCode == 0, !step.assigned.isEmpty()) << run.err.toStdString();
        if (step.assigned.isEmpty())
            QString::fromLatin1(step.command) == QStringLiteral("next") ? mpris->Next() : mpris->Previous();
        EXPECT_TRUE(SpinUntil([&] { return fakes.player->assigned == step.assigned; }, 2000))
            << fakes.player->assigned.join(' ').toStdString();
        ASSERT_TRUE(radio->Lista->currentIndex().isValid());
        EXPECT_EQ(CaptionAt(*radio->Lista, radio->Lista->currentIndex().row()), step.current);
        EXPECT_TRUE(fakes.shell->opened.isEmpty()) << "a step opened a link";
        if (!step.assigned.isEmpty()) {
            EXPECT_EQ(fakes.player->Status().stationName, step.current);
        }
        EXPECT_EQ(mpris->CanGoNext(), step.canGoNext);
        EXPECT_EQ(mpris->CanGoPrevious(), step.canGoPrevious);
        EXPECT_TRUE(SpinUntil(
            [&] {
                // The defaults are the values checked before the first step, which stand until a
                // change is announced. The first step keeps them, true and false, and needs no
                // announcement; the second turns both round, so both have to have been announced.
                return lastSaid(QStringLiteral("CanGoNext")).value_or(true) == step.canGoNext
                    && lastSaid(QStringLiteral("CanGoPrevious")).value_or(false) == step.canGoPrevious;
            },
            2000))
            << "announced as they changed";
    }
}

// At start, before any station was chosen, Play on the desktop does what the
// window's Play does with the list's current row: CanPlay says so.
TEST_F(Mpris, CanPlayAtStartIsWhatPlayWouldDo)
{
    // The optional text has three meanings: none leaves the cursor where the list opens, an empty
    // text takes it away, and other text names the row to put it on.
    const struct {
        const char* name;
        std::optional<QString> current; // the list's current row at start; none: as the list opens
        QStringList played;
    } cases[] = {
        {"as the list opens: its first station", std::nullopt, {kSlagerUrl}},
        {"the current row a station", kSlager, {kSlagerUrl}},
        {"the current row a link", QStringLiteral("\u2022 Portal"), {}},
        {"no current row", QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New fakes and a new window for each case: a station started in one would be the last
        // station in the next, and Play would go back to it instead of doing nothing. The fakes
        // are declared first, so they outlive the window.
        TFakes startFakes;
        const auto started = StartedRadio(FakePlatform(dir.filePath(QStringLiteral("lista.dat")), startFakes));
        TRadio& start = *started;
        if (c.current && c.current->isEmpty()) {
            MakeCurrent(*start.Lista, -1, false);
        } else if (c.current) {
            const QModelIndex row = RowWithCaption(*start.Lista, *c.current);
            ASSERT_TRUE(row.isValid());
            MakeCurrent(*start.Lista, row.row(), false);
        }
        const auto startFeatures = StartWindowFeatures(start);
        // The fixture's service already holds the plain name on this bus and the client's commands
        // would reach that one, so this service is called directly.
        const auto service = PublishOnDesktop(start, startFeatures->Volume(), bus.Connect(QStringLiteral("start")));
        ASSERT_TRUE(service);
        EXPECT_EQ(service->CanPlay(), !c.played.isEmpty());
        // Called even where CanPlay is false, to see that the service then does nothing of its own
        // accord.
        service->Play();
        EXPECT_EQ(startFakes.player->assigned, c.played);
        EXPECT_TRUE(startFakes.shell->opened.isEmpty());
    }
}

TEST_F(Mpris, PlayPausePauseAndPlayActOnWhatThePlayerDoesNow)
{
    // The counts tell starting from stopping: play-pause stops a station that is still connecting
    // (0 starts, 1 stop) but tries a failed one again (1 start, 0 stops). The station started
    // before the loop is the one that a start goes back to.
    const struct {
        TPlayState state;
        const char* command;
        int starts; // addresses assigned by the command
        int stops;
    } cases[] = {
        {TPlayState::Playing, "play", 0, 0},       // a playing station goes on
        {TPlayState::Transitioning, "play", 0, 0}, // so does one still connecting
        {TPlayState::Playing, "play-pause", 0, 1},
        {TPlayState::Transitioning, "play-pause", 0, 1},
        {TPlayState::Stopped, "play-pause", 1, 0},
        {TPlayState::Ready, "play-pause", 1, 0}, // after a failed start: try again
        {TPlayState::Playing, "pause", 0, 1},    // a live stream cannot pause
        {TPlayState::Stopped, "pause", 0, 0},
        {TPlayState::Stopped, "stop", 0, 0}, // leaves the status line alone
    };
    StartStation(kSlager);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " in state " + std::to_string(int(c.state)));
        fakes.player->Report(c.state, 128000);
        // Reset after the state is reported, so that the counts hold the command's own effect and
        // nothing from the case before.
        fakes.player->assigned.clear();
        fakes.player->stops = 0;
        // Read after the report, which may itself rewrite the line, and before the command: a
        // command that neither starts nor stops must leave it alone.
        const QString statusLine = radio->Status->text();
        ASSERT_EQ(Client({QString::fromLatin1(c.command)}).exitCode, 0);
        EXPECT_EQ(fakes.player->assigned.size(), c.starts);
        EXPECT_EQ(fakes.player->stops, c.stops);
        if (c.starts == 0 && c.stops == 0) {
            EXPECT_EQ(radio->Status->text(), statusLine);
        }
    }
}

TEST_F(Mpris, MetadataShowsTheStationAndTheDecodedTitle)
{
    // The first two cases are the same text in two encodings, Đ being the bytes C4 90 in UTF-8 and
    // D0 in Windows-1250, and must decode alike. The literals are broken after some escapes
    // because \x takes in as many hex digits as follow: \x91 with an "e" right behind it would be
    // read as one number.
    const struct {
        const char* name;
        std::string titleBytes;
        QString title; // expected xesam:title
    } cases[] = {
        {"UTF-8",
         "\xC4\x90or\xC4\x91"
         "e Bala\xC5\xA1"
         "evi\xC4\x87 - \xC5\xBDuta ku\xC4\x87"
         "a",
         QStringLiteral("\u0110or\u0111e Bala\u0161evi\u0107 - \u017Duta ku\u0107a")},
        {"Windows-1250",
         "\xD0or\xF0"
         "e Bala\x9A"
         "evi\xE6 - \x8E"
         "uta ku\xE6"
         "a",
         QStringLiteral("\u0110or\u0111e Bala\u0161evi\u0107 - \u017Duta ku\u0107a")},
        {"markup", "<b>Hit</b> & <i>more</i>", QStringLiteral("<b>Hit</b> & <i>more</i>")},
    };
    StartStation(kCacak);
    auto fields = Metadata();
    EXPECT_EQ(fields[QStringLiteral("xesam:title")], kCacak) << "no title yet: the station's name";
    EXPECT_EQ(fields[QStringLiteral("xesam:album")], kCacak);
    const QString firstTrack = fields[QStringLiteral("mpris:trackid")];
    EXPECT_TRUE(firstTrack.startsWith(QStringLiteral("/net/kavora/radio/track/"))) << firstTrack.toStdString();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetTitle(DecodeStreamTitle(c.titleBytes));
        fields = Metadata();
        EXPECT_EQ(fields[QStringLiteral("xesam:title")], c.title);
        EXPECT_EQ(fields[QStringLiteral("xesam:artist")], kCacak);
        EXPECT_EQ(fields[QStringLiteral("xesam:album")], kCacak);
        // Compared with the track that had no title yet, not with the case before: the first two
        // cases carry the same title.
        EXPECT_NE(fields[QStringLiteral("mpris:trackid")], firstTrack) << "a new title is a new track";
    }

    // Another station: its name, whatever title comes with it.
    SetTitle({});
    StartStation(kSlager);
    fields = Metadata();
    EXPECT_EQ(fields[QStringLiteral("xesam:title")], kSlager);
    // Counted and not read with [], which would add an empty artist to the map and hide whether
    // one was sent.
    EXPECT_EQ(fields.count(QStringLiteral("xesam:artist")), 0u);
}

TEST_F(Mpris, VolumeIsThePlayersVolume)
{
    fakes.player->vol = 80;
    EXPECT_EQ(Client({QStringLiteral("volume")}).out.trimmed().toDouble(), 0.8);
    // MPRIS gives the volume as a fraction and the player takes 0 to 100: 1.5 is held at 100, and
    // 0.555, which is 55.5, is rounded to 56 and not cut to 55.
    const struct {
        const char* set;
        int player;
    } cases[] = {{"0.3", 30}, {"1", 100}, {"0", 0}, {"1.5", 100}, {"0.555", 56}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        ASSERT_EQ(Client({QStringLiteral("volume"), QString::fromLatin1(c.set)}).exitCode, 0);
        // Waits for the value, as the client may be gone before the program has dealt with the
        // change.
        EXPECT_TRUE(SpinUntil([&] { return fakes.player->vol == c.player; }, 2000)) << fakes.player->vol;
    }
}

// Walks a station from being chosen to being stopped. WaitFor(n) waits for the nth announcement
// and changes[n - 1] is then looked at, so one announcement too many at any step shifts those
// after it and fails the test.
TEST_F(Mpris, AnnouncesEveryChangeOfCanPlayStatusTrackAndVolumeOnce)
{
    // The window starts with its first station under the cursor: from no row
    // at all, choosing one is a change. The program's answer to playerctl
    // follows its announcement of that, which so comes before the recording.
    Unselect();
    ASSERT_EQ(Client({QStringLiteral("status")}).exitCode, 0);
    TPropertiesRecorder recorder(bus.Connect(QStringLiteral("listener")), mpris->ServiceName());
    // A map inside a variant arrives from the bus still packed as a QDBusArgument and has to be
    // unpacked before its fields can be read.
    auto metadataOf = [](const QVariant& value) { return qdbus_cast<QVariantMap>(value.value<QDBusArgument>()); };

    Select(kSlager); // now there is a station to play
    ASSERT_TRUE(recorder.WaitFor(1));
    // The whole map is compared: CanGoNext is true and CanGoPrevious false both without a row and
    // on the first station, so CanPlay is the one property that changes.
    EXPECT_EQ(recorder.changes[0], (QVariantMap{{QStringLiteral("CanPlay"), true}}));
    radio->PlayBTNClick(); // connecting
    ASSERT_TRUE(recorder.WaitFor(2));
    // Status and metadata change together at the start and come in one announcement.
    EXPECT_EQ(recorder.changes[1].value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_EQ(
        metadataOf(recorder.changes[1].value(QStringLiteral("Metadata")))[QStringLiteral("xesam:title")].toString(),
        kSlager);

    fakes.player->Report(TPlayState::Playing, 128000); // still "Playing": nothing to announce
    SetTitle(QStringLiteral("Song"));
    ASSERT_TRUE(recorder.WaitFor(3));
    // The report above made no announcement, or the third would not be the title's. The status
    // stays "Playing", so Metadata stands alone here.
    EXPECT_EQ(recorder.changes[2].keys(), QStringList{QStringLiteral("Metadata")});
    EXPECT_EQ(
        metadataOf(recorder.changes[2].value(QStringLiteral("Metadata")))[QStringLiteral("xesam:title")].toString(),
        QStringLiteral("Song"));

    Client({QStringLiteral("volume"), QStringLiteral("0.25")});
    ASSERT_TRUE(recorder.WaitFor(4));
    EXPECT_EQ(recorder.changes[3].keys(), QStringList{QStringLiteral("Volume")});
    EXPECT_DOUBLE_EQ(recorder.changes[3].value(QStringLiteral("Volume")).toDouble(), 0.25);

    radio->StopBTNClick();
    ASSERT_TRUE(recorder.WaitFor(5));
    // The stop changes the status and nothing else: the metadata is not sent again, and CanPlay
    // stays true with a station still selected.
    EXPECT_EQ(recorder.changes[4].keys(), QStringList{QStringLiteral("PlaybackStatus")});
    EXPECT_EQ(recorder.changes[4].value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));

    // Waits for something that must not happen, so a passing test spends the full 200 ms here.
    EXPECT_FALSE(SpinUntil([&] { return recorder.changes.size() > 5; }, 200)) << "an announcement too many";
}

TEST_F(Mpris, VolumeKeysAndTheWheelMoveTheDesktopsVolumeAndItsSettingTheTooltip)
{
    TPropertiesRecorder recorder(bus.Connect(QStringLiteral("listener")), mpris->ServiceName());
    // Sent to the list, a control that would otherwise get the key itself. sendEvent runs the
    // application's event filters first, which is where the volume keys are caught.
    const auto press = [&](Qt::Key key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(radio->Lista, &event);
    };
    // The turn is given as an angle, with the pixel distance left empty, at a point inside the
    // widget that it is sent to.
    const auto wheel = [&](int angleDelta) {
        QWheelEvent event(QPointF(5, 5), radio->Dno->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, angleDelta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(radio->Dno, &event);
    };
    // Asks over the bus, so the property is checked besides the value that was announced.
    const auto volumeRead = [&] { return Client({QStringLiteral("volume")}).out.trimmed().toDouble(); };

    press(Qt::Key_Plus, QStringLiteral("+"));
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(recorder.changes[0].keys(), QStringList{QStringLiteral("Volume")});
    EXPECT_DOUBLE_EQ(recorder.changes[0].value(QStringLiteral("Volume")).toDouble(), 0.55);
    EXPECT_DOUBLE_EQ(volumeRead(), 0.55);

    wheel(-240); // two notches down: one change, one announcement
    ASSERT_TRUE(recorder.WaitFor(2));
    // -240 is two notches of 120, taken as one change of two steps: 55 less twice 5 is 45.
    EXPECT_DOUBLE_EQ(recorder.changes[1].value(QStringLiteral("Volume")).toDouble(), 0.45);
    EXPECT_DOUBLE_EQ(volumeRead(), 0.45);

    ASSERT_EQ(Client({QStringLiteral("volume"), QStringLiteral("0.8")}).exitCode, 0);
    ASSERT_TRUE(recorder.WaitFor(3));
    EXPECT_DOUBLE_EQ(recorder.changes[2].value(QStringLiteral("Volume")).toDouble(), 0.8);
    // A volume set from the desktop has to reach the window's own tooltip too, not just the
    // player.
    EXPECT_TRUE(radio->Status->toolTip().contains(QStringLiteral("Jacina zvuka: 80%")))
        << radio->Status->toolTip().toStdString();
    press(Qt::Key_Minus, QStringLiteral("-"));
    ASSERT_TRUE(recorder.WaitFor(4));
    // 75 is one step below the 80 set from the desktop: keys and desktop move the same volume, and
    // the key does not go back to the value the wheel left.
    EXPECT_DOUBLE_EQ(recorder.changes[3].value(QStringLiteral("Volume")).toDouble(), 0.75);
    EXPECT_EQ(fakes.player->vol, 75);

    EXPECT_FALSE(SpinUntil([&] { return recorder.changes.size() > 4; }, 200)) << "an announcement too many";
}

TEST_F(Mpris, RootInterfaceDescribesTheProgramAndRaiseAndQuitWork)
{
    QDBusConnection client = bus.Connect(QStringLiteral("client"));
    // Asynchronous calls: the program answers on this very thread.
    auto call = [&](const QString& interfaceName, const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            mpris->ServiceName(), QStringLiteral("/org/mpris/MediaPlayer2"), interfaceName, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(message, 5000);
        // Runs the event loop until the reply is in, a little longer than the call's own timeout,
        // so that a call without an answer comes back as an error message.
        SpinUntil([&] { return pending.isFinished(); }, 6000);
        return pending.reply();
    };
    auto allOf = [&](const QString& interfaceName) {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), {interfaceName});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // A reply without arguments gives an empty map, so the checks that follow fail instead of
        // reading the front of an empty list.
        return reply.arguments().isEmpty() ? QVariantMap()
                                           : qdbus_cast<QVariantMap>(reply.arguments().front().value<QDBusArgument>());
    };

    const QVariantMap root = allOf(QStringLiteral("org.mpris.MediaPlayer2"));
    EXPECT_EQ(root.value(QStringLiteral("Identity")).toString(), QStringLiteral("Kavora Radio"));
    EXPECT_EQ(root.value(QStringLiteral("DesktopEntry")).toString(), QStringLiteral("kavora-radio"));
    EXPECT_TRUE(root.value(QStringLiteral("CanQuit")).toBool());
    EXPECT_TRUE(root.value(QStringLiteral("CanRaise")).toBool());
    // value() on a missing key also converts to false, so the property has to be shown to exist
    // before its false means something.
    ASSERT_TRUE(root.contains(QStringLiteral("HasTrackList")));
    EXPECT_FALSE(root.value(QStringLiteral("HasTrackList")).toBool());
    EXPECT_TRUE(root.contains(QStringLiteral("SupportedUriSchemes")));
    EXPECT_TRUE(root.contains(QStringLiteral("SupportedMimeTypes")));

    Select(kSlager); // something to play, the first station with one after it
    const QVariantMap player = allOf(QStringLiteral("org.mpris.MediaPlayer2.Player"));
    for (const char* yes : {"CanPlay", "CanPause", "CanControl", "CanGoNext"})
        EXPECT_TRUE(player.value(QString::fromLatin1(yes)).toBool()) << yes;
    // On the first station there is none before it. As above, presence is checked first, because a
    // missing property would read as false.
    for (const char* no : {"CanGoPrevious", "CanSeek"}) {
        ASSERT_TRUE(player.contains(QString::fromLatin1(no))) << no;
        EXPECT_FALSE(player.value(QString::fromLatin1(no)).toBool()) << no;
    }

    // Minimized first, so that Raise has something to undo.
    radio->showMinimized();
    EXPECT_EQ(call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise")).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_TRUE(SpinUntil([&] { return radio->isVisible() && !radio->isMinimized(); }, 2000));
    // Quit comes last, since the window is hidden after it and nothing more can be asked of it.
    EXPECT_EQ(call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit")).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_TRUE(SpinUntil([&] { return !radio->isVisible(); }, 2000));
    EXPECT_EQ(fakes.player->closes, 1) << "quitting runs the window's shutdown";
}

// Two windows share one bus: the first keeps the plain name, and the second must still be
// published, under a name of its own that clients can list.
TEST_F(Mpris, ASecondProgramOnTheBusTakesAnInstanceName)
{
    TFakes otherFakes;
    // Nothing in this test writes other.dat, so the second window starts without the local copy
    // that the fixture's window has.
    const auto otherStarted = StartedRadio(FakePlatform(dir.filePath(QStringLiteral("other.dat")), otherFakes));
    TRadio& other = *otherStarted;
    const auto otherFeatures = StartWindowFeatures(other);
    const auto second = PublishOnDesktop(other, otherFeatures->Volume(), bus.Connect(QStringLiteral("second")));
    ASSERT_TRUE(second);
    EXPECT_NE(second->ServiceName(), mpris->ServiceName());
    EXPECT_TRUE(second->ServiceName().startsWith(QStringLiteral("org.mpris.MediaPlayer2.kavoraradio.instance")));
    const QStringList players = Playerctl(bus, {QStringLiteral("-l")}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(players.contains(QStringLiteral("kavoraradio"))) << players.join(' ').toStdString();
    // Section 3 onward drops "org.mpris.MediaPlayer2." and leaves "kavoraradio.instance" with its
    // ending, which is how playerctl lists a player.
    EXPECT_TRUE(players.contains(second->ServiceName().section(QLatin1Char('.'), 3)))
        << players.join(' ').toStdString();
}

TEST_F(Mpris, TheSessionEndingLeavesTheWindowPlayingQuietly)
{
    // A connection of the test's own, kept to see when the end of the bus has reached this
    // process.
    QDBusConnection program = bus.Connect(QStringLiteral("watch"));
    bus.End();
    ASSERT_TRUE(SpinUntil([&] { return !program.isConnected(); }, 5000));
    // Starts, titles, sets the volume and stops with no bus behind the service, and keeps what is
    // written to standard error meanwhile: a warning about the lost connection would show up
    // there.
    const QByteArray said = StandardErrorOf([&] {
        StartStation(kSlager);
        SetTitle(QStringLiteral("After the bus"));
        mpris->SetVolume(0.2);
        radio->StopBTNClick();
        // The condition is never true, so the event loop runs for the whole 100 ms.
        SpinUntil([] { return false; }, 100); // let anything queued run
    });
    EXPECT_EQ(said, QByteArray());
    // Quiet alone would not do: the player must have received the start, the stop and the volume,
    // 0.2 being 20 on its scale.
    EXPECT_EQ(fakes.player->assigned, QStringList{kSlagerUrl});
    EXPECT_EQ(fakes.player->stops, 1);
    EXPECT_EQ(fakes.player->vol, 20);
}

} // namespace

// The launcher holds the name as plain text of its own, for a start that
// asks before Qt is loaded: it must be the one the media controls publish.
TEST(MprisName, ALaterStartLooksForTheNameTheMediaControlsPublish)
{
    // The name is written down in two places and this ties them together: if one changed alone, a
    // later start would look for a name that the running program does not hold.
    EXPECT_EQ(InstanceBusName(), TMprisService::BusName());
}
