#pragma once
#include "directory/DirectoryRows.h"
#include "directory/FetchDirectoryFile.h"
#include "directory/StationList.h"
#include "window/MessageBoxes.h"
#include "window/NewsTicker.h"
#include "shell/Shell.h"
#include "directory/Transfer.h"

#include <QList>
#include <QIcon>
#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QPushButton;
class TApplicationEvents;
class TClickImage;
class TEffectLabel;
class TPlayer;
class TScroller;
class TSkinManager;
class TStationListModel;
class TStationView;
class TWebPane;

inline constexpr const char* ProgramVersion = "v1.1";

// What the window runs on: the real platform layers in the program, fakes in tests.
struct TRadioPlatform {
    std::function<TPlayer*(QObject* parent)> MakePlayer;
    std::function<TWebPane*(QWidget* parent)> MakeWebPane;
    std::unique_ptr<TShell> Shell;
    std::unique_ptr<TTransfer> Transfer;
    std::unique_ptr<TMessageBoxes> MessageBoxes;
    QString DirectoryBaseUrl;
    QString LocalCopyPath;
};

// The main window. It owns every component, runs the start-up sequence when
// it is created and the shutdown sequence when it closes; its handlers wire
// the components to the subsystems.
class TRadio : public QWidget {
    Q_OBJECT
public:
    explicit TRadio(TRadioPlatform platform, QWidget* parent = nullptr);
    ~TRadio() override;

    // The local copy could not be written: the program must end without
    // showing the window.
    bool Terminated() const { return startupEnd_ == TStartupEnd::CopyNotWritten; }
    // The listener left during the start-up (the transfer was abandoned):
    // it stopped there, and the program ends without showing the window.
    bool Abandoned() const { return startupEnd_ == TStartupEnd::Abandoned; }
    TMessageBoxes& MessageBoxes() { return *platform_.MessageBoxes; }

    // Components, in the order the window declares them.
    TSkinManager* Skins = nullptr;
    QFrame* Lijevi = nullptr;
    TClickImage* Logo = nullptr;
    QFrame* Desni = nullptr;
    TWebPane* web = nullptr;
    TPlayer* FRadio = nullptr;
    QFrame* Dno = nullptr;
    TEffectLabel* Status = nullptr;
    TEffectLabel* Lirovid = nullptr;
    QFrame* Vrh = nullptr;
    TEffectLabel* Novosti = nullptr;
    QFrame* Dugmici = nullptr;
    QPushButton* BiH = nullptr;
    QPushButton* CRO = nullptr;
    QPushButton* CG = nullptr;
    QPushButton* MK = nullptr;
    QPushButton* SLO = nullptr;
    QPushButton* SRB = nullptr;
    QPushButton* OSTALI = nullptr;
    TScroller* Scroller = nullptr;
    QList<QIcon> Slicice;
    QPushButton* PlayBTN = nullptr;
    QPushButton* StopBTN = nullptr;
    TEffectLabel* Autor = nullptr;
    TApplicationEvents* MyEvents = nullptr;
    TStationView* Lista = nullptr;
    QPushButton* HideIT = nullptr;

    // Program-wide values.
    const QString DirectoryBaseUrl;
    QString CurrentStationName;
    TServerSettings Server;
    TNewsTicker Ticker;

    // Handlers.
    void FormCreate();
    void webNavigateComplete2();
    void FRadioStatusChange();
    void FRadioNowPlayingChange(const QString& title);
    void ListaDblClick();
    void PlayBTNClick();
    void StopBTNClick();
    void LirovidClick();
    void BiHClick(QPushButton* sender);
    void ScrollerTimer();
    void FormClose();
    void MyEventsMessage(QObject* target, QEvent* event, bool& handled);
    void HideITClick();

    // Station list.
    void LoadDirectory();
    QList<QPushButton*> RegionButtons() const;
    // The row under the list's selection, if any.
    std::optional<TDirectoryRow> SelectedRow() const;

    // Play from the desktop's media controls: the station on the list's
    // current row (selected or not), or else the station last started.
    void PlayFromDesktop();
    // What PlayFromDesktop would start; none when it would do nothing.
    std::optional<TDirectoryRow> DesktopPlayChoice() const;

    // What the features around the window reach it by; they do not touch
    // its components.
    TPlayer& Player() const { return *FRadio; }
    QWidget& Page() const;
    QWidget& BottomBar() const;
    const QString& StationName() const { return CurrentStationName; }
    // The player's volume was set: the status line's tooltip follows it.
    void PlayerVolumeChange();

signals:
    // What PlayFromDesktop would start may have changed: the list's rows or
    // its current row, or the station last started.
    void DesktopPlayChoiceChange();
    // The list's selection moved; SelectedRow says where.
    void SelectionChange();
    // A mouse button went down on a row of the list (the selection is on it).
    void RowPressed();
    // The status line now says `text`.
    void StatusTextChange(const QString& text);
    // The list holds every row of its latest load (the start-up's, or a
    // region button's, which has latched by then).
    void ListLoaded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void CreateComponents();
    void WireHandlers();

    // Start-up steps, in the order FormCreate runs them.
    void SetCaption();
    void SetPlayerBufferingTime();
    void ApplyAccentColor();
    void ResetTicker();
    void FetchDirectory();
    void OpenHomePage();
    void ShowNews();
    // LoadDirectory
    void ShowVersionNotice();
    void ShowServerMessage();
    void ApplyWindowSize();

    void ActivateSelection();

    TRadioPlatform platform_;
    std::unique_ptr<TStationListModel> rows_;    // what Lista shows
    std::unique_ptr<TStationList> stationList_; // fills rows_
    QList<QWidget*> keyboardOrder_; // where Tab goes, in order
    enum class TStartupEnd { Done, CopyNotWritten, Abandoned };
    TStartupEnd startupEnd_ = TStartupEnd::Done;
    bool shownOnce_ = false;
};
