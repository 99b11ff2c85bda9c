#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <stdexcept>

void TFakePlayer::setURL(const QString& address)
{
    url = address;
    assigned << address;
    Report(PlayState::Transitioning);
}

void TFakePlayer::stop()
{
    ++stops;
    Report(PlayState::Stopped);
}

void TFakePlayer::Report(int newState, int newBitRate)
{
    state = newState;
    rate = newBitRate;
    emit StatusChange();
}

void TFakeEngine::Open(const QString& address, bool output)
{
    ready = false;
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
    const bool now = ready && letOut;
    if (now != sounding && soundLog_ && !opened.isEmpty())
        *soundLog_ << opened.back().section('/', -1).section('.', 0, 0).toUpper() + (now ? u'+' : u'-');
    sounding = now;
}

TEngineFactory FakeEngines(QList<TFakeEngine*>& made, QStringList* soundLog)
{
    return [&made, soundLog]() -> std::unique_ptr<TEngine> {
        auto engine = std::make_unique<TFakeEngine>(soundLog);
        made << engine.get();
        return engine;
    };
}

TFakeEngine* EngineOpenedWith(const QList<TFakeEngine*>& made, const QString& address)
{
    for (TFakeEngine* engine : made)
        if (!engine->opened.isEmpty() && engine->opened.back() == address)
            return engine;
    return nullptr;
}

TFakeEngine& ExpectEngineOpenedWith(const QList<TFakeEngine*>& made, const QString& address)
{
    if (TFakeEngine* engine = EngineOpenedWith(made, address))
        return *engine;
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

TTransferOutcome TFakeTransfer::Get(const QString& url, QIODevice& sink)
{
    if (answer)
        return answer(url, sink);
    TTransferOutcome failed;
    failed.error = QStringLiteral("no answer");
    return failed;
}

TRadioPlatform FakePlatform(const QString& localCopyPath, TFakes& fakes, const QString& directoryBaseUrl)
{
    TRadioPlatform p;
    p.MakePlayer = [&fakes](QObject* parent) -> TPlayer* { return fakes.player = new TFakePlayer(parent); };
    p.MakeWebPane = [&fakes](QWidget* parent) -> TWebPane* {
        fakes.web = new TFakeWebPane(parent);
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
