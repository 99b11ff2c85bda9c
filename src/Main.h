#pragma once
#include "Startup.h"
#include "directory/DirectoryRows.h"
#include "directory/StationList.h"
#include "window/MessageBoxes.h"
#include "window/NewsTicker.h"
#include "shell/Shell.h"
#include "directory/Transfer.h"

#include <QList>
#include <QIcon>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QFrame;
class QPushButton;
class TApplicationEvents;
class TClickImage;
class TEffectLabel;
class TPlayer;
struct TPlayerStatus;
struct TStation;
class TScroller;
class TSkinManager;
class TStationListModel;
class TStationView;
class TWebPane;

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

// The main window. It owns every component and the platform layers it was
// given, offers the start-up (TStartup) what it shows, and runs the shutdown
// sequence when it closes; its handlers wire the components to the subsystems.
class TRadio : public QWidget, public TStartupWindow {
    Q_OBJECT
public:
    explicit TRadio(TRadioPlatform platform, QWidget* parent = nullptr);
    ~TRadio() override;

    TMessageBoxes& MessageBoxes() { return *platform_.MessageBoxes; }
    // The start-up's download goes through it.
    TTransfer& Transfer() { return *platform_.Transfer; }
    const QString& LocalCopyPath() const { return platform_.LocalCopyPath; }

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
    TNewsTicker* Novosti = nullptr;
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

    // Handlers.
    // Window creation: runs `startup`, which the program made beside the window.
    void FormCreate(TStartup& startup);
    void webNavigateComplete2();
    void FRadioStatusChange(const TPlayerStatus& status);
    void ListaDblClick();
    void PlayBTNClick();
    void StopBTNClick();
    void LirovidClick();
    void BiHClick(QPushButton* sender);
    void ScrollerTimer();
    void FormClose();
    void MyEventsMessage(QObject* target, QEvent* event, bool& handled);
    void HideITClick();

    // What the start-up shows.
    void ShowCaption(const QString& caption) override;
    void SetPlayerBufferingTime(int ms) override;
    void ShowAccentColor(const QColor& accent) override;
    void ResetTicker() override;
    void ShowPage(const QString& address) override;
    void ShowNews(const QString& text) override;
    void ShowListLoaded(bool directoryRead) override;
    QSize AvailableClientSize() const override;
    void ShowClientHeight(int height) override;
    void ShowClientWidth(int width) override;
    void ShowTicker() override;

    // Station list.
    // Fills the list with every section of the local copy; ListLoaded says
    // when it is whole, and so does `ended`, which also hears of an error in
    // a batch after the first (without it, that goes to the application's
    // error handler). An error in the first batch is thrown from here.
    void LoadDirectory(std::function<void(std::exception_ptr error)> ended) override;
    void LoadDirectory() { LoadDirectory(nullptr); }
    QList<QPushButton*> RegionButtons() const;
    // The row under the list's selection, if any.
    std::optional<TDirectoryRow> SelectedRow() const;

    // Play from the desktop's media controls: the station on the list's
    // current row (selected or not), or else the station last started.
    void PlayFromDesktop();
    // What PlayFromDesktop would start; none when it would do nothing.
    std::optional<TDirectoryRow> DesktopPlayChoice() const;

    // The list shown, row by row, for stepping through its stations: how
    // many rows, a station row's station (none for a heading, a link or a
    // row past the end), the current row (-1: none).
    int ListRowCount() const;
    std::optional<TStation> ListStationAt(int row) const;
    int ListCurrentRow() const;
    // `row` becomes the list's current and selected row and plays, as Play.
    void PlayListRow(int row);

    // What the features around the window reach it by; they do not touch
    // its components.
    TPlayer& Player() const { return *FRadio; }
    QWidget& Page() const;
    QWidget& BottomBar() const;
    QWidget& StatusLine() const;
    // The player's volume was set: the status line's tooltip follows it.
    void PlayerVolumeChange(int volume);

signals:
    // What PlayFromDesktop would start, or the list's station rows around
    // its current row, may have changed: the list's rows or its current row
    // moved (the station last started comes with the player's status).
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
    // CreateComponents makes them panel by panel.
    void CreateComponents();
    void SetWindowLook();
    void CreateStationPanel();
    void CreateWebPanel();
    void CreateBottomBar();
    void CreateTopBar();
    void CreateRegionBar();
    void CreateList();
    void LayOutPanels();
    void SetKeyboardOrder();
    void WireHandlers();

    void ActivateSelection();

    TRadioPlatform platform_;
    std::unique_ptr<TStationListModel> rows_;   // what Lista shows
    std::unique_ptr<TStationList> stationList_; // fills rows_
    QList<QWidget*> keyboardOrder_;             // where Tab goes, in order
    bool shownOnce_ = false;
    QString title_; // the now-playing title the tooltip shows
};
