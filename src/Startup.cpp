/*
 * Runs the start-up as a list of steps on the event loop, showing each result through the window
 * interface. A step that has to wait (download, list filling, message box) puts its wait in state_
 * and returns; its callback checks that state and resumes the list at nextStep_. Errors turn into
 * a box after which the remaining steps are skipped. Every ending goes through Finish, which emits
 * Finished once with the outcome.
 */
#include "Startup.h"

#include "directory/ServerNotices.h"
#include "directory/Transfer.h"
#include "window/ErrorHandler.h"
#include "window/HtmlToColor.h"
#include "window/MessageBoxes.h"

#include <QColor>
#include <QPointer>
#include <iterator>

namespace {

using TStep = void (TStartup::*)();

} // namespace

TStartup::TStartup(TStartupWindow& window, TTransfer& transfer, TMessageBoxes& boxes, QString directoryBaseUrl,
                   QString localCopyPath, QObject* parent)
    : QObject(parent), window_(window), transfer_(transfer), boxes_(boxes),
      directoryBaseUrl_(std::move(directoryBaseUrl)), localCopyPath_(std::move(localCopyPath))
{}

// A second call does nothing, and neither does a call after Abandon, which has already moved the
// state to Finished.
void TStartup::Start()
{
    if (state_ != TState::NotStarted)
        return;
    RunSteps();
}

void TStartup::RunSteps()
{
    // The order matters: the news, notice, message and size steps read server_, which is filled
    // when the download ends.
    static constexpr TStep kSteps[] = {
        &TStartup::SetCaption,        &TStartup::SetPlayerBufferingTime, &TStartup::ApplyAccentColor,
        &TStartup::ResetTicker,       &TStartup::FetchDirectoryFile,     &TStartup::OpenHomePage,
        &TStartup::ShowNews,          &TStartup::LoadDirectory,          &TStartup::ShowVersionNotice,
        &TStartup::ShowServerMessage, &TStartup::ApplyWindowSize,
    };
    while (nextStep_ < std::size(kSteps)) {
        state_ = TState::RunningStep;
        // nextStep_ moves on before the step runs, so a callback that comes inside the call
        // resumes after it. If the download (index 4) ends at once, nextStep_ is already 5 and the
        // nested RunSteps begins with OpenHomePage.
        try {
            (this->*kSteps[nextStep_++])();
        } catch (...) {
            ReportError(std::current_exception());
            return;
        }
        // A step whose wait ended at once has run the steps after it already.
        if (state_ != TState::RunningStep)
            return;
    }
    Finish(TOutcome::Done);
}

// `waited` is the wait the caller believes is over; any other current state makes the call stale.
void TStartup::WaitEnded(TState waited)
{
    if (state_ != waited)
        return; // the start-up was cut short meanwhile
    // Left during the download, or while the list filled, by a close that
    // reached the transfer: nothing more is shown, no message box either.
    if (transfer_.Abandoned()) {
        Finish(TOutcome::Abandoned);
        return;
    }
    RunSteps();
}

void TStartup::Abandon()
{
    const TState was = state_;
    if (Ended())
        return;
    // Giving up while the box about the unwritten copy is up keeps that outcome, so the failure is
    // still reported as one.
    Finish(afterBox_ == TAfterBox::CopyNotWritten && was == TState::ShowingBox ? TOutcome::CopyNotWritten
                                                                               : TOutcome::Abandoned);
    // Finish has already run, so callbacks set off by stopping the transfer or closing the boxes
    // find another state and return. `was` is needed because Finish overwrote state_.
    switch (was) {
    case TState::Downloading:
        transfer_.Abandon();
        break;
    case TState::ShowingBox:
        boxes_.CloseAll();
        break;
    default:
        break;
    }
}

void TStartup::Finish(TOutcome outcome)
{
    if (state_ == TState::Finished)
        return;
    // Set before the signal, so a slot that calls Abandon finds the start-up over.
    state_ = TState::Finished;
    // A start-up that ended before the news text still has its ticker.
    if (outcome == TOutcome::Done)
        window_.ShowTicker();
    emit Finished(outcome);
}

// ---- boxes and errors -------------------------------------------------------

void TStartup::ShowBox(bool error, const QString& text, TAfterBox after)
{
    // State and follow-up are set before the box is shown, so a box that closes within the call is
    // still handled.
    state_ = TState::ShowingBox;
    afterBox_ = after;
    // The callback may outlive this object; the guarded pointer then turns it into nothing.
    const QPointer<TStartup> self(this);
    const auto closed = [self] {
        if (self)
            self->BoxClosed();
    };
    if (error)
        boxes_.ShowError(text, closed);
    else
        boxes_.ShowMessage(text, closed);
}

void TStartup::BoxClosed()
{
    if (state_ != TState::ShowingBox)
        return;
    switch (afterBox_) {
    case TAfterBox::NextStep:
        WaitEnded(TState::ShowingBox);
        break;
    case TAfterBox::SkipTheRest: // the window opens all the same
        Finish(TOutcome::Done);
        break;
    case TAfterBox::CopyNotWritten:
        Finish(TOutcome::CopyNotWritten);
        break;
    }
}

// Rethrows to learn the type: a std::exception gives its own text, anything else a fixed one.
// Either way the start-up still ends as Done once the box closes.
void TStartup::ReportError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowBox(true, ErrorText(e), TAfterBox::SkipTheRest);
    } catch (...) {
        ShowBox(true, QStringLiteral("Unknown error"), TAfterBox::SkipTheRest);
    }
}

// ---- the steps --------------------------------------------------------------

void TStartup::SetCaption() { window_.ShowCaption(QStringLiteral("Kavora Radio ") + QLatin1String(ProgramVersion)); }

void TStartup::SetPlayerBufferingTime() { window_.SetPlayerBufferingTime(1000); }

void TStartup::ApplyAccentColor() { window_.ShowAccentColor(ColorValueToQColor(HtmlToColor("#ff9900"))); }

void TStartup::ResetTicker() { window_.ResetTicker(); }

void TStartup::FetchDirectoryFile()
{
    state_ = TState::Downloading;
    const QPointer<TStartup> self(this);
    ::FetchDirectoryFile(transfer_, directoryBaseUrl_, localCopyPath_, [self](TDownloadEnd end) {
        if (self)
            self->DownloadEnded(end);
    });
}

void TStartup::DownloadEnded(TDownloadEnd end)
{
    if (state_ != TState::Downloading)
        return;
    if (end == TDownloadEnd::CopyNotWritten) {
        ShowBox(false, ErrorText(TLocalCopyWriteError()), TAfterBox::CopyNotWritten);
        return;
    }
    // After a failed download the settings come from the copy that stayed.
    try {
        // Kept for the later steps; an exception here goes to the error box, since RunSteps may no
        // longer be on the stack to catch it.
        server_ = ReadServerSettings(localCopyPath_);
    } catch (...) {
        ReportError(std::current_exception());
        return;
    }
    WaitEnded(TState::Downloading);
}

void TStartup::OpenHomePage() { window_.ShowPage(directoryBaseUrl_); }

void TStartup::ShowNews() { window_.ShowNews(server_.NewsText); }

void TStartup::LoadDirectory()
{
    state_ = TState::LoadingList;
    const QPointer<TStartup> self(this);
    // An error in the first batch is thrown out of this call and caught in RunSteps; a later one
    // arrives through the callback.
    window_.LoadDirectory([self](std::exception_ptr error) {
        if (self)
            self->ListEnded(error);
    });
}

void TStartup::ListEnded(std::exception_ptr error)
{
    if (state_ != TState::LoadingList)
        return;
    if (error) {
        ReportError(error);
        return;
    }
    window_.ShowListLoaded(server_.DirectoryRead);
    WaitEnded(TState::LoadingList);
}

// Without a box the state stays RunningStep and the loop goes straight on; with one, closing it
// resumes the steps.
void TStartup::ShowVersionNotice()
{
    if (server_.DirectoryRead && VersionNoticeNeeded(server_.ServerVersion, ProgramVersion))
        ShowBox(false, QString::fromUtf8(kVersionNotice), TAfterBox::NextStep);
}

void TStartup::ShowServerMessage()
{
    if (!server_.ServerMessage.isEmpty())
        ShowBox(false, server_.ServerMessage, TAfterBox::NextStep);
}

void TStartup::ApplyWindowSize()
{
    // Measured once, before the height changes, and used as the limit passed for both lengths. An
    // empty text leaves that dimension alone.
    const QSize available = window_.AvailableClientSize();
    // A height that is no number throws here, and the width stays as it was.
    if (!server_.WindowHeightText.empty())
        window_.ShowClientHeight(ClientLengthFromText(server_.WindowHeightText, available.height()));
    if (!server_.WindowWidthText.empty())
        window_.ShowClientWidth(ClientLengthFromText(server_.WindowWidthText, available.width()));
}
