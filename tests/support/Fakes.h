#pragma once
#include "Main.h"
#include "Startup.h"
#include "window/MessageBoxes.h"
#include "playback/Engine.h"
#include "playback/Player.h"
#include "shell/Shell.h"
#include "directory/Transfer.h"
#include "web/WebPane.h"

#include <QStringList>
#include <functional>
#include <ostream>

// Lets test failures show a state as its number, a status as its four parts.
inline void PrintTo(TPlayState state, std::ostream* out) { *out << "state " << int(state); }
inline void PrintTo(const TPlayerStatus& s, std::ostream* out)
{
    *out << "{state " << int(s.state) << ", " << s.bitRate << " b/s, \"" << s.stationName.toStdString() << "\", \""
         << s.title.toStdString() << "\"}";
}

// A player that does what it is told and reports the states a test sets.
class TFakePlayer : public TPlayer {
    Q_OBJECT
public:
    using TPlayer::TPlayer;
    void Play(const TStation& station) override;
    QString URL() const override { return url; }
    const TPlayerStatus& Status() const override { return status; }
    void setBufferingTime(int ms) override { buffering = ms; }
    int bufferingTime() const override { return buffering; }
    void stop() override;
    void close() override { ++closes; }
    void setVolume(int v) override { vol = v; }
    int volume() const override { return vol; }
    void HeadStart(const QString& address) override { headStarts << address; }

    // Sets the state (and bit rate) and announces it, as the player would.
    void Report(TPlayState newState, int newBitRate = 0);
    // A new now-playing title, announced.
    void SetTitle(const QString& title);

    QString url = QStringLiteral("mms://");
    QStringList assigned;   // every address assigned, in order
    QStringList headStarts; // every address opened ahead, in order
    TPlayerStatus status;
    int buffering = 0;
    int vol = 50;
    int stops = 0;
    int closes = 0;
};

// An engine that records what it is told and says what a test makes it say.
// Its sound is out when its latest open is ready (Play) and not held back
// (opened with outputNow, or let out by StartOutput); when `soundLog` is
// set, it writes there "A+" when the sound of ".../a.mp3" goes out and "A-"
// when it stops, shared by all engines of a test.
class TFakeEngine : public TEngine {
    Q_OBJECT
public:
    explicit TFakeEngine(QStringList* soundLog = nullptr) : soundLog_(soundLog) {}
    void Open(const QString& address, bool outputNow = true) override;
    void StartOutput() override;
    void Stop() override;
    void Close() override;
    void SetBufferingTime(int ms) override { buffering = ms; }
    void SetVolume(int v) override { volume = v; }
    int BitRate() const override { return rate; }
    QString Title() const override { return title; }

    // The engine's events, as the real one sends them.
    // First sound (held back: ready); bitRate 0 while it is not known.
    void Play(int bitRate);
    // The rate became known after Play.
    void MeasureBitRate(int bitRate);
    void End(TEngineEnd how);
    void Fail(TEngineFailure why);
    void SetTitle(const QString& newTitle);
    // What it has read: `upTo` seconds of the stream; starved: its sound ran out.
    void Read(double upTo, bool starved = false, bool finite = false);

    QStringList opened;    // every address opened, in order
    QList<bool> outputNow; // the outputNow of each open
    int outputStarts = 0;
    int stops = 0;
    int closes = 0;
    int buffering = 0;
    int volume = -1;
    int rate = 0;
    QString title;
    bool ready = false;    // the latest open has its sound
    bool letOut = false;   // and may let it out
    bool sounding = false; // it is heard

private:
    void Hear();
    QStringList* soundLog_;
};

// A factory of fake engines; `made` receives each one made (owned by whoever
// asked the factory), all writing to `soundLog` when given.
TEngineFactory FakeEngines(QList<TFakeEngine*>& made, QStringList* soundLog = nullptr);
// The engine of `made` whose latest open is `address`; nullptr when none.
TFakeEngine* EngineOpenedWith(const QList<TFakeEngine*>& made, const QString& address);
// The same where the test expects one: fails the test when there is none.
TFakeEngine& ExpectEngineOpenedWith(const QList<TFakeEngine*>& made, const QString& address);
// How many opens the engines of `made` were given, all together.
int OpensOf(const QList<TFakeEngine*>& made);

class TFakeShell : public TShell {
public:
    bool Open(const QString& address) override;
    QStringList opened;  // every address handed over, web address or not
    bool throws = false; // Open fails with an exception, as a broken shell would
};

// Boxes answered at once (after whileShown), or, with holdOpen, left up
// until the test answers them or the program closes them.
class TFakeMessageBoxes : public TMessageBoxes {
public:
    void ShowMessage(const QString& text, TClosed closed = {}) override { Show(text, std::move(closed)); }
    void ShowError(const QString& text, TClosed closed = {}) override
    {
        errors << text;
        Show(text, std::move(closed));
    }
    void CloseAll() override;
    // Presses OK on the oldest box still up; false when none is.
    bool Answer();
    int Open() const { return int(open_.size()); }

    QStringList shown;  // every box, in order
    QStringList errors; // the error boxes among them
    int closedByProgram = 0;
    bool holdOpen = false;
    // What goes on while a box is up, before it is answered.
    std::function<void(const QString& text)> whileShown;

private:
    void Show(const QString& text, TClosed closed);
    QList<TClosed> open_;
};

// A web pane without an engine: a child widget stands for the render widget.
class TFakeWebPane : public TWebPane {
    Q_OBJECT
public:
    explicit TFakeWebPane(QWidget* parent = nullptr);
    void Navigate(const QString& address) override;
    void SetBodyBorderStyle(const QString& value) override { borderStyles << value; }
    QWidget* page = nullptr;
    QStringList navigated;
    QStringList borderStyles;
    bool throws = false; // Navigate fails with an exception
};

// A transfer that answers from a function, at once; with holdAnswers, the
// GET waits until the test ends it with AnswerNow. No answer: it fails.
class TFakeTransfer : public TTransfer {
public:
    std::function<TTransferOutcome(const QString& url, QIODevice& sink)> answer;
    void Start(const QString& url, const QDateTime& since, QIODevice& sink, TDone done) override;
    void Abandon() override;
    // Ends the GET waiting (holdAnswers) as `answer` says; false when none waits.
    bool AnswerNow();
    bool holdAnswers = false;
    bool Waiting() const { return bool(waiting_); }
    QStringList asked; // every address, in order

private:
    std::function<void()> waiting_;
};

// The fakes a window made by FakePlatform runs on; the window owns them.
struct TFakes {
    TFakePlayer* player = nullptr;
    TFakeWebPane* web = nullptr;
    TFakeShell* shell = nullptr;
    TFakeTransfer* transfer = nullptr;
    TFakeMessageBoxes* boxes = nullptr;
    bool navigateThrows = false; // set before the window is made: its web pane then fails
};

// The window, and its start-up run to its end as the program runs it (on the
// event loop, the start-up owned by the window); `outcome` receives how it
// ended.
std::unique_ptr<TRadio> StartedRadio(TRadioPlatform platform, TStartup::TOutcome* outcome = nullptr);

// A GET waited for on the event loop, and a download into the local copy:
// what the program does on its loop, a test asks for and has at once.
TTransferOutcome GetNow(TTransfer& transfer, const QString& url, QIODevice& sink, const QDateTime& since = {});
// True when the copy holds the server's file; throws TLocalCopyWriteError
// when it could not be written.
bool DownloadNow(TTransfer& transfer, const QString& url, const QString& path);

// A platform of fakes reading its directory from `localCopyPath`; `fakes`
// receives pointers to them (the player and web pane once the window makes them).
TRadioPlatform FakePlatform(const QString& localCopyPath, TFakes& fakes,
                            const QString& directoryBaseUrl = QStringLiteral("http://127.0.0.1:9/"));
