/*
 * Records what the program asks of its player, engines, shell, web pane, message boxes and
 * transfers, and lets a test decide what they report back. FakePlatform packs most of these fakes
 * into a TRadioPlatform and leaves raw pointers to them in TFakes; StartedRadio builds the window
 * on such a platform and waits for its start-up. State and records are updated before a signal or
 * callback goes out, so whoever reacts to it already sees the new values. Calls that end later are
 * waited for on the event loop, with a time limit that fails the test.
 */
#include "support/Fakes.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

void TFakePlayer::Play(const TStation& station)
{
    url = station.address;
    assigned << station.address;
    status.stationName = station.name;
    // Report's default rate applies here and in stop(), so a bit rate from the previous station is
    // back to 0 while the title stays.
    Report(TPlayState::Transitioning);
}

void TFakePlayer::stop()
{
    ++stops;
    Report(TPlayState::Stopped);
}

void TFakePlayer::Report(TPlayState newState, int newBitRate)
{
    status.state = newState;
    status.bitRate = newBitRate;
    emit StatusChange(status);
}

void TFakePlayer::SetTitle(const QString& title)
{
    status.title = title;
    emit StatusChange(status);
}

void TFakeEngine::Open(const QString& address, bool output)
{
    ready = false;
    // Hear runs before the new address is recorded, so the "-" of a sound cut off by this open is
    // logged under the old address.
    Hear();
    opened << address;
    outputNow << output;
    letOut = output;
    rate = 0;
    emit Opening();
}

void TFakeEngine::StartOutput()
{
    ++outputStarts;
    letOut = true;
    // Sound goes out here only if Play has already made the engine ready; otherwise the later Play
    // lets it out.
    Hear();
}

void TFakeEngine::Stop()
{
    ++stops;
    ready = false;
    Hear();
}

void TFakeEngine::Close()
{
    ++closes;
    ready = false;
    Hear();
}

void TFakeEngine::Play(int bitRate)
{
    rate = bitRate;
    ready = true;
    // The log entry comes before the signal: when a listener reacts by stopping another engine,
    // the log reads "B+", then "A-".
    Hear();
    emit Playing(bitRate);
}

void TFakeEngine::MeasureBitRate(int bitRate)
{
    rate = bitRate;
    emit BitRateChanged(bitRate);
}

void TFakeEngine::End(TEngineEnd how)
{
    ready = false;
    Hear();
    emit Ended(how);
}

void TFakeEngine::Fail(TEngineFailure why)
{
    ready = false;
    Hear();
    emit Failed(why);
}

void TFakeEngine::SetTitle(const QString& newTitle)
{
    title = newTitle;
    emit TitleChanged(title);
}

void TFakeEngine::Read(double upTo, bool starved, bool finite)
{
    emit Intake({.readUpTo = upTo, .buffered = 3, .finite = finite, .starved = starved});
}

void TFakeEngine::Hear()
{
    // Only a change is logged, so repeated calls add nothing. For ".../a.mp3" the last path part
    // is "a.mp3", cut at its first dot to "a" and logged as "A+" or "A-".
    const bool now = ready && letOut;
    if (now != sounding && soundLog_ && !opened.isEmpty())
        *soundLog_ << opened.back().section('/', -1).section('.', 0, 0).toUpper() + (now ? u'+' : u'-');
    sounding = now;
}

TEngineFactory FakeEngines(QList<TFakeEngine*>& made, QStringList* soundLog)
{
    // The list is captured by reference and must outlive the factory. It keeps plain pointers, so
    // the lookups below need the engines still alive.
    return [&made, soundLog]() -> std::unique_ptr<TEngine> {
        auto engine = std::make_unique<TFakeEngine>(soundLog);
        made << engine.get();
        return engine;
    };
}

TFakeEngine* EngineOpenedWith(const QList<TFakeEngine*>& made, const QString& address)
{
    // Only the latest open counts: an engine opened with A and then B is not found under A. Among
    // several matches the one made first wins.
    for (TFakeEngine* engine : made)
        if (!engine->opened.isEmpty() && engine->opened.back() == address)
            return engine;
    return nullptr;
}

TFakeEngine& ExpectEngineOpenedWith(const QList<TFakeEngine*>& made, const QString& address)
{
    if (TFakeEngine* engine = EngineOpenedWith(made, address))
        return *engine;
    // ADD_FAILURE lets the test go on, so a reference is still needed; the static engine is shared
    // by all failed lookups and keeps what earlier ones did to it.
    ADD_FAILURE() << "nothing opened " << address.toStdString();
    static TFakeEngine none;
    return none;
}

int OpensOf(const QList<TFakeEngine*>& made)
{
    int count = 0;
    for (const TFakeEngine* engine : made)
        count += int(engine->opened.size());
    return count;
}

bool TFakeShell::Open(const QString& address)
{
    // A throwing Open or Navigate leaves no record: the lists hold only the calls that went
    // through.
    if (throws)
        throw std::runtime_error("shell failed");
    opened << address;
    return true;
}

TFakeWebPane::TFakeWebPane(QWidget* parent) : TWebPane(parent), page(new QWidget(this)) {}

void TFakeWebPane::Navigate(const QString& address)
{
    if (throws)
        throw std::runtime_error("page failed");
    navigated << address;
}

void TFakeMessageBoxes::Show(const QString& text, TClosed closed)
{
    shown << text;
    // Queued before whileShown runs, so that the hook sees this box as open and can answer or
    // close it itself.
    open_ << std::move(closed);
    if (whileShown)
        whileShown(text);
    if (!holdOpen)
        Answer();
}

bool TFakeMessageBoxes::Answer()
{
    if (open_.isEmpty())
        return false;
    // The box leaves the list before its callback runs, so a callback that shows or answers
    // another box finds the list up to date. A box without a callback still counts as answered.
    const TClosed closed = open_.takeFirst();
    if (closed)
        closed();
    return true;
}

void TFakeMessageBoxes::CloseAll()
{
    // The loop also takes boxes that a callback puts up while the others are being closed.
    while (!open_.isEmpty()) {
        ++closedByProgram;
        Answer();
    }
}

void TFakeTransfer::Start(const QString& url, const QDateTime&, QIODevice& sink, TDone done)
{
    asked << url;
    // The sink is held by reference and must live until the GET ends. Whether it was abandoned and
    // what `answer` says are looked up at that moment, so a test may set `answer` while the GET
    // waits.
    waiting_ = [this, url, &sink, done = std::move(done)] {
        TTransferOutcome outcome;
        if (Abandoned())
            outcome.error = QStringLiteral("the listener left");
        else if (answer)
            outcome = answer(url, sink);
        else
            outcome.error = QStringLiteral("no answer");
        done(outcome);
    };
    if (!holdAnswers)
        AnswerNow();
}

bool TFakeTransfer::AnswerNow()
{
    if (!waiting_)
        return false;
    // Emptied before the call, because `done` may start another GET, which stores its own function
    // in waiting_.
    const std::function<void()> end = std::exchange(waiting_, nullptr);
    end();
    return true;
}

void TFakeTransfer::Abandon()
{
    // The base comes first: the waiting GET asks Abandoned() as it ends and reports an error
    // instead of an answer.
    TTransfer::Abandon();
    AnswerNow(); // a GET waiting ends at once
}

std::unique_ptr<TRadio> StartedRadio(TRadioPlatform platform, TStartup::TOutcome* outcome)
{
    auto radio = std::make_unique<TRadio>(std::move(platform));
    auto* startup = new TStartup(*radio, radio->Transfer(), radio->MessageBoxes(), radio->DirectoryBaseUrl,
                                 radio->LocalCopyPath(), radio.get());
    bool finished = false;
    // Connected before FormCreate, so that a start-up ending inside that call is noticed too.
    QObject::connect(startup, &TStartup::Finished, radio.get(), [&finished, outcome](TStartup::TOutcome how) {
        finished = true;
        if (outcome != nullptr)
            *outcome = how;
    });
    radio->FormCreate(*startup);
    // A long list or a real download ends on later turns of the loop.
    EXPECT_TRUE(SpinUntil([&] { return finished; }, 60'000)) << "the start-up never ended";
    // The lambda refers to the local `finished`, which is gone after the return, so the connection
    // must not outlive this function.
    QObject::disconnect(startup, &TStartup::Finished, radio.get(), nullptr);
    return radio;
}

TRadioPlatform FakePlatform(const QString& localCopyPath, TFakes& fakes, const QString& directoryBaseUrl)
{
    TRadioPlatform p;
    // Both makers write into `fakes` when the window calls them, so `fakes` must outlive that
    // moment.
    p.MakePlayer = [&fakes](QObject* parent) -> TPlayer* { return fakes.player = new TFakePlayer(parent); };
    p.MakeWebPane = [&fakes](QWidget* parent) -> TWebPane* {
        fakes.web = new TFakeWebPane(parent);
        // Set as the pane is made, so that even its first Navigate throws.
        fakes.web->throws = fakes.navigateThrows;
        return fakes.web;
    };
    auto shell = std::make_unique<TFakeShell>();
    fakes.shell = shell.get();
    p.Shell = std::move(shell);
    auto transfer = std::make_unique<TFakeTransfer>();
    fakes.transfer = transfer.get();
    p.Transfer = std::move(transfer);
    auto boxes = std::make_unique<TFakeMessageBoxes>();
    fakes.boxes = boxes.get();
    p.MessageBoxes = std::move(boxes);
    p.DirectoryBaseUrl = directoryBaseUrl;
    p.LocalCopyPath = localCopyPath;
    return p;
}

TTransferOutcome GetNow(TTransfer& transfer, const QString& url, QIODevice& sink, const QDateTime& since)
{
    std::optional<TTransferOutcome> outcome;
    transfer.Start(url, since, sink, [&outcome](const TTransferOutcome& how) { outcome = how; });
    EXPECT_TRUE(SpinUntil([&] { return outcome.has_value(); }, 120'000)) << "the transfer never ended";
    // EXPECT_TRUE does not leave the function, so a timeout yields a default outcome beside the
    // failure.
    return outcome.value_or(TTransferOutcome{});
}

bool DownloadNow(TTransfer& transfer, const QString& url, const QString& path)
{
    std::optional<TDownloadEnd> end;
    DownloadToFile(transfer, url, path, [&end](TDownloadEnd how) { end = how; });
    EXPECT_TRUE(SpinUntil([&] { return end.has_value(); }, 120'000)) << "the download never ended";
    // An empty `end` equals neither value, so a timeout returns false, as does any end other than
    // Written or CopyNotWritten.
    if (end == TDownloadEnd::CopyNotWritten)
        throw TLocalCopyWriteError();
    return end == TDownloadEnd::Written;
}
