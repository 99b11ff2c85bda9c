#pragma once
#include "directory/DownloadToFile.h"
#include "directory/FetchDirectoryFile.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <exception>
#include <functional>

class QColor;
class TMessageBoxes;
class TTransfer;

inline constexpr const char* ProgramVersion = "v1.1";

// What the start-up does to the window: the main window offers it, a test
// puts a fake in its place.
class TStartupWindow {
public:
    virtual ~TStartupWindow() = default;
    virtual void ShowCaption(const QString& caption) = 0;
    virtual void SetPlayerBufferingTime(int ms) = 0;
    virtual void ShowAccentColor(const QColor& accent) = 0;
    virtual void ResetTicker() = 0;
    virtual void ShowPage(const QString& address) = 0;
    // The news text in the ticker, which starts to move.
    virtual void ShowNews(const QString& text) = 0;
    // Fills the station list with every section of the local copy; `ended`
    // runs once, when it is whole (no error) or when a batch failed. An
    // error in the first batch may be thrown from here instead.
    virtual void LoadDirectory(std::function<void(std::exception_ptr error)> ended) = 0;
    virtual void ShowListLoaded(bool directoryRead) = 0;
    // The largest client area the desktop has room for.
    virtual QSize AvailableClientSize() const = 0;
    virtual void ShowClientHeight(int height) = 0;
    virtual void ShowClientWidth(int width) = 0;
    // The ticker moves, with or without news.
    virtual void ShowTicker() = 0;
};

// The start-up: eleven steps, in order, on the program's one event loop.
// The steps that wait - the download, the station list, the message boxes -
// start their work and return; the next step starts when that work ends.
// An error in a step is shown in an error box and skips the remaining steps;
// a local copy that cannot be written ends it after its box.
//
// Abandon (the loading window closed, a termination request) ends it where
// it stands: the download stops, a box waiting for OK closes, no further step
// runs, and the copy is left as the download left it.
class TStartup : public QObject {
    Q_OBJECT
public:
    enum class TOutcome {
        Done,           // the window is to be shown (also after an error box)
        Abandoned,      // the listener left: the program ends, the window never shown
        CopyNotWritten, // the local copy could not be written: the program ends, failed
    };
    Q_ENUM(TOutcome)

    TStartup(TStartupWindow& window, TTransfer& transfer, TMessageBoxes& boxes, QString directoryBaseUrl,
             QString localCopyPath, QObject* parent = nullptr);

    // Runs the first step; the others follow on the event loop.
    void Start();
    // Ends it where it stands; before Start, it then never starts.
    void Abandon();
    // Finished was sent.
    bool Ended() const { return state_ == TState::Finished; }

signals:
    // Sent once, when the last step has ended or the start-up was cut short.
    void Finished(TStartup::TOutcome outcome);

private:
    // What happens once the box on screen is closed.
    enum class TAfterBox { NextStep, SkipTheRest, CopyNotWritten };
    enum class TState { NotStarted, RunningStep, Downloading, LoadingList, ShowingBox, Finished };

    // The steps, in the order they run.
    void SetCaption();
    void SetPlayerBufferingTime();
    void ApplyAccentColor();
    void ResetTicker();
    void FetchDirectoryFile();
    void OpenHomePage();
    void ShowNews();
    void LoadDirectory();
    void ShowVersionNotice();
    void ShowServerMessage();
    void ApplyWindowSize();

    // Runs the steps from the next one until one waits or none is left.
    void RunSteps();
    // The wait of the step that ran last has ended: the next step follows.
    void WaitEnded(TState waited);
    void DownloadEnded(TDownloadEnd end);
    void ListEnded(std::exception_ptr error);
    void ShowBox(bool error, const QString& text, TAfterBox after);
    void BoxClosed();
    void ReportError(std::exception_ptr error);
    void Finish(TOutcome outcome);

    TStartupWindow& window_;
    TTransfer& transfer_;
    TMessageBoxes& boxes_;
    const QString directoryBaseUrl_;
    const QString localCopyPath_;
    TState state_ = TState::NotStarted;
    std::size_t nextStep_ = 0;
    TAfterBox afterBox_ = TAfterBox::NextStep; // while a box is shown
    TServerSettings server_;
};
