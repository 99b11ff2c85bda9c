/*
 * Builds the radio's window and passes events between the station list, the web page, the player,
 * the ticker and the buttons. The constructor makes the widgets, lays them out and then connects
 * their signals. A chosen row goes through ActivateSelection() to the player and the shell, and
 * the player's answer returns through FRadioStatusChange() to the status line. Loads are run by
 * stationList_ into rows_, the model the list view shows, and end in the ListLoaded signal.
 * Closing the window runs FormClose(), which stops the ticker, the player and a running load.
 */
#include "Main.h"

#include "Startup.h"

#include "window/Accessibility.h"
#include "window/ActivateSelection.h"
#include "window/CurrentRow.h"
#include "window/ApplicationEvents.h"
#include "window/StationToPlay.h"
#include "window/StationView.h"
#include "window/ListAccessibility.h"
#include "directory/StationListModel.h"
#include "window/EffectLabel.h"
#include "window/NewsTicker.h"
#include "window/LeftDoubleClickOnly.h"
#include "window/EnterPresses.h"
#include "window/ErrorHandler.h"
#include "window/InputFilter.h"
#include "web/PageBorderStyle.h"
#include "window/PartnerSite.h"
#include "playback/Player.h"
#include "directory/ServerNotices.h"
#include "window/Panel.h"
#include "window/RegionButton.h"
#include "window/SkinManager.h"
#include "window/TabOrder.h"
#include "window/StatusText.h"
#include "window/StatusToolTip.h"
#include "web/WebPane.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The client size at start, and AvailableClientSize()'s answer where no screen is known.
// ShowClientWidth() and ShowClientHeight() can replace it later.
constexpr int kClientWidth = 756;
constexpr int kClientHeight = 492;

// 11 pixels of `family`, or of the desktop's sans-serif where it is missing.
QFont SansFont(const QString& family)
{
    // The size is in pixels, not points: the bars and labels have fixed pixel heights, and a size
    // in points would grow out of them at a higher DPI.
    QFont font(family);
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFrame* MakePanel(const QString& name, QWidget* parent) { return new TPanel(name, parent); }

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// By the time the body runs, platform has been moved from, so the methods below use platform_. The
// components come first because WireHandlers() takes their pointers, and so nothing they emit
// while being made reaches a handler.
TRadio::TRadio(TRadioPlatform platform, QWidget* parent)
    : QWidget(parent), DirectoryBaseUrl(platform.DirectoryBaseUrl), platform_(std::move(platform))
{
    CreateComponents();
    WireHandlers();
}

TRadio::~TRadio()
{
    // The base class still sends events while it takes the children down;
    // they must not reach the handler of a window that is already gone.
    delete MyEvents;
    // Nor the signals of the list and its model, which resets as the list goes.
    if (Lista != nullptr) {
        // rows_ is a member and is destroyed before the base class deletes Lista, a child widget.
        // The view therefore still sees its model go, and without these disconnects the signals of
        // that would arrive at a half-destroyed window.
        disconnect(Lista->model(), nullptr, this, nullptr);
        disconnect(Lista->selectionModel(), nullptr, this, nullptr);
        disconnect(Lista, nullptr, this, nullptr);
    }
}

void TRadio::CreateComponents()
{
    SetWindowLook();
    Skins = new TSkinManager(this);
    // Each panel in the order the window declares them: the children keep
    // that order for the focus chain and for assistive technology.
    CreateStationPanel();
    CreateWebPanel();
    // The player must exist before CreateBottomBar(), which reads its volume for the status line's
    // tooltip.
    FRadio = platform_.MakePlayer(this);
    FRadio->setObjectName(QStringLiteral("FRadio"));
    CreateBottomBar();
    CreateTopBar();
    CreateRegionBar();
    MyEvents = new TApplicationEvents(this);
    // Needs the icons from SetWindowLook() and the panel with its layout from
    // CreateStationPanel(). The list ends up below the logo because the logo is already in that
    // layout.
    CreateList();
    LayOutPanels();
    SetKeyboardOrder();
    // Last, when the children, their object names and their "bevel" properties are all in place.
    Skins->Apply(*this);
}

void TRadio::SetWindowLook()
{
    // Must come before the first ":/images" path is used: the linker can drop the resource
    // registration of a static library, and the icons would then be empty.
    Q_INIT_RESOURCE(resources); // the artwork and skin live in a static library
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/images/kavora-radio-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    setObjectName(QStringLiteral("Radio"));
    setWindowTitle(QStringLiteral("Kavora Radio"));
    // CustomizeWindowHint turns off the default title bar buttons, so those wanted are listed one
    // by one. There is no maximize button, as the size is fixed.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowOpacity(240.0 / 255.0);
    setFont(SansFont(QStringLiteral("Tahoma")));
    Slicice = {QIcon(QStringLiteral(":/images/station.png")), QIcon(QStringLiteral(":/images/heading.png")),
               QIcon(QStringLiteral(":/images/link.png"))};
}

// Station panel: the logo over the list (CreateList).
void TRadio::CreateStationPanel()
{
    Lijevi = MakePanel(QStringLiteral("Lijevi"), this);
    Lijevi->setProperty("bevel", "lowered");
    Lijevi->setFixedWidth(160);
    auto* left = new QVBoxLayout(Lijevi);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    Logo = new TClickImage(QStringLiteral("Logo"), Lijevi, TClickLabel::Link);
    Logo->setFixedHeight(60);
    Logo->setAlignment(Qt::AlignCenter);
    Logo->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    Logo->setCursor(Qt::PointingHandCursor);
    Logo->setAccessibleName(QStringLiteral("Kavora Radio")); // what the picture shows
    Logo->setAccessibleDescription(PartnerSiteHost());
    left->addWidget(Logo);
}

void TRadio::CreateWebPanel()
{
    Desni = MakePanel(QStringLiteral("Desni"), this);
    Desni->setProperty("bevel", "lowered");
    auto* right = new QVBoxLayout(Desni);
    right->setContentsMargins(0, 0, 0, 0);
    web = platform_.MakeWebPane(Desni);
    web->setObjectName(QStringLiteral("web"));
    web->setAccessibleName(QStringLiteral("Stranica servera"));
    right->addWidget(web);
}

// Bottom bar: the panel toggle, Play, Stop, the status line and the partner link.
void TRadio::CreateBottomBar()
{
    Dno = MakePanel(QStringLiteral("Dno"), this);
    Dno->setProperty("bevel", "raised-thin");
    Dno->setFixedHeight(23);
    Status = new TEffectLabel(QStringLiteral("Status"), Dno);
    Status->setText(QStringLiteral("Status: "));
    Status->setFixedHeight(21);
    // No title yet, just the volume. FRadioStatusChange() and PlayerVolumeChange() refresh the
    // tooltip from here on.
    ShowStatusToolTip(*Status, {}, FRadio->volume());
    Lirovid = new TEffectLabel(QStringLiteral("Lirovid"), Dno, TClickLabel::Link);
    Lirovid->setText(PartnerSiteHost());
    Lirovid->setFixedSize(107, 21);
    Lirovid->setCursor(Qt::PointingHandCursor);
    Lirovid->setAccessibleDescription(QStringLiteral("Partnerska stranica"));
    PlayBTN = MakeButton(QStringLiteral("PlayBTN"), QStringLiteral("Play"), Dno);
    PlayBTN->setFixedSize(66, 17);
    StopBTN = MakeButton(QStringLiteral("StopBTN"), QStringLiteral("Stop"), Dno);
    StopBTN->setFixedSize(66, 17);
    HideIT = MakeButton(QStringLiteral("HideIT"), QStringLiteral("<"), Dno);
    HideIT->setFixedSize(16, 17);
    // The list is shown at start, which matches the "<" caption. HideITClick() changes caption and
    // name together.
    HideIT->setAccessibleName(StationListToggleName(true));

    auto* bottom = new QHBoxLayout(Dno);
    bottom->setContentsMargins(5, 0, 0, 0); // inside the skin's 1-pixel bevel
    bottom->setSpacing(1);
    bottom->addWidget(HideIT, 0, Qt::AlignVCenter);
    bottom->addWidget(PlayBTN, 0, Qt::AlignVCenter);
    bottom->addWidget(StopBTN, 0, Qt::AlignVCenter);
    bottom->addSpacing(7);
    // The stretch of 1 gives the status line the width the fixed-size buttons and the link leave
    // over.
    bottom->addWidget(Status, 1, Qt::AlignVCenter);
    bottom->addWidget(Lirovid, 0, Qt::AlignVCenter);
}

// Top bar with the news ticker, placed by hand: the ticker sets its width.
void TRadio::CreateTopBar()
{
    Vrh = MakePanel(QStringLiteral("Vrh"), this);
    Vrh->setProperty("bevel", "raised");
    Vrh->setFixedHeight(23);
    Novosti = new TNewsTicker(QStringLiteral("Novosti"), Vrh);
    Novosti->setGeometry(3, 1, 11, 21);
    // The ticker's own timer, kept at hand to be started and stopped here. Its timeouts come back
    // through ScrollerTimer() to the ticker's Tick().
    Scroller = Novosti->Scroller();
}

// The region buttons and the credit.
void TRadio::CreateRegionBar()
{
    Dugmici = MakePanel(QStringLiteral("Dugmici"), this);
    Dugmici->setProperty("bevel", "raised");
    Dugmici->setFixedHeight(25);
    auto* regions = new QHBoxLayout(Dugmici);
    regions->setContentsMargins(0, 0, 0, 0);
    regions->setSpacing(5);
    // The object names of these buttons are also section names of the directory: BiHClick() loads
    // the section named like the button pressed. Renaming one changes what it loads.
    BiH = new TRegionButton(QStringLiteral("BiH"), Dugmici);
    CRO = new TRegionButton(QStringLiteral("CRO"), Dugmici);
    CG = new TRegionButton(QStringLiteral("CG"), Dugmici);
    MK = new TRegionButton(QStringLiteral("MK"), Dugmici);
    SLO = new TRegionButton(QStringLiteral("SLO"), Dugmici);
    SRB = new TRegionButton(QStringLiteral("SRB"), Dugmici);
    OSTALI = new TRegionButton(QStringLiteral("OSTALI"), Dugmici);
    // The row on screen follows RegionButtons(), with CG before CRO, whatever order the buttons
    // were made in. All seven must exist by now, since that list copies their pointers.
    for (QPushButton* button : RegionButtons()) {
        button->setFixedSize(75, 19);
        regions->addWidget(button, 0, Qt::AlignVCenter);
    }
    regions->addStretch(1);

    Autor = new TEffectLabel(QStringLiteral("Autor"), Dugmici);
    Autor->setText(QStringLiteral("Made by Drumalek  "));
    Autor->setFixedSize(114, 19);
    Autor->SetEffectColor(Qt::black);
    Autor->SetShadow(QColor(0x80, 0x80, 0x80));
    Autor->setFont(SansFont(QStringLiteral("Verdana")));
    regions->addWidget(Autor, 0, Qt::AlignVCenter);
}

void TRadio::CreateList()
{
    // The window owns the model through this pointer, as setModel() does not take ownership.
    rows_ = std::make_unique<TStationListModel>(RowKindDescriptions());
    Lista = new TStationView(Slicice, Lijevi);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setAccessibleName(QStringLiteral("Lista stanica"));
    // setModel() gives the view a new selection model. TStationList below and the connections in
    // WireHandlers() use that one, so the model must be set before them and not replaced
    // afterwards.
    Lista->setModel(rows_.get());
    Lista->setHeaderHidden(true);
    Lista->header()->setSectionsClickable(false);
    // With the address column hidden, the caption column is the last one showing. Stretching it
    // would override the 136 pixels set below.
    Lista->header()->setStretchLastSection(false);
    Lista->setColumnWidth(0, 136);
    Lista->setColumnHidden(1, true); // the address: held, never shown
    Lista->setRootIsDecorated(false);
    Lista->setIndentation(0);
    Lista->setSelectionMode(QAbstractItemView::SingleSelection);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setFrameShape(QFrame::NoFrame);
    Lista->setIconSize(QSize(16, 16));
    // Lets the view take one row's height for all instead of measuring each, which holds only
    // while the rows are equally high.
    Lista->setUniformRowHeights(true);
    LetOnlyLeftDoubleClicksActivate(*Lista);
    AnnounceCurrentRowOnFocus(*Lista);
    // The cast relies on CreateStationPanel() having given Lijevi a QVBoxLayout. The list takes
    // all the height below the 60-pixel logo.
    static_cast<QVBoxLayout*>(Lijevi->layout())->addWidget(Lista, 1);
    stationList_ = std::make_unique<TStationList>(*rows_, *Lista->selectionModel(), platform_.LocalCopyPath);
    // Passes the end of a load on as the window's own signal, which LoadDirectory() waits for.
    connect(stationList_.get(), &TStationList::Loaded, this, &TRadio::ListLoaded);
}

// The middle row takes the height the bars leave: 492 - 23 - 25 - 23 = 421 pixels at the starting
// size. In it the page gets 756 - 160 = 596 pixels of width, and all 756 when HideITClick() hides
// the station panel, because a layout gives no room to hidden widgets.
void TRadio::LayOutPanels()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    outer->addWidget(Vrh);
    outer->addWidget(Dugmici);
    middle->addWidget(Lijevi);
    middle->addWidget(Desni, 1);
    outer->addLayout(middle, 1);
    outer->addWidget(Dno);
}

// Keyboard order: the logo and the list, the page, Play, Stop, the panel
// toggle, the partner link, then the regions, CRO before CG as ever. The list
// has the focus first.
void TRadio::SetKeyboardOrder()
{
    // focusNextPrevChild() walks this same list, so a new control that takes the focus belongs
    // here too. The loop links neighbours, hence its start at 1.
    keyboardOrder_ = {Logo, Lista, web, PlayBTN, StopBTN, HideIT, Lirovid, BiH, CRO, CG, MK, SLO, SRB, OSTALI};
    for (qsizetype i = 1; i < keyboardOrder_.size(); ++i)
        QWidget::setTabOrder(keyboardOrder_[i - 1], keyboardOrder_[i]);
    Lista->setFocus(Qt::OtherFocusReason);
    LetEnterPressButtons(*this);
}

void TRadio::WireHandlers()
{
    // Each handler reports its own errors: an exception must not unwind
    // through Qt's event delivery, which is not built for it.
    const auto report = [this](auto&& handler) { RunReportingErrors(*platform_.MessageBoxes, handler); };
    // Makes a slot of a member function, run through report. The lambda holds copies of report and
    // handler because it outlives this method. The inner one may capture by reference, as it runs
    // at once.
    const auto method = [this, report](void (TRadio::*handler)()) {
        return [this, report, handler] { report([&] { (this->*handler)(); }); };
    };
    connect(web, &TWebPane::NavigateComplete2, this, method(&TRadio::webNavigateComplete2));
    connect(web, &TWebPane::NewWindowRequested, this,
            [this, report](const QUrl& url) { report([&] { platform_.Shell->Open(url.toString()); }); });
    connect(FRadio, &TPlayer::StatusChange, this,
            [this, report](const TPlayerStatus& status) { report([&] { FRadioStatusChange(status); }); });
    connect(Lista, &QAbstractItemView::doubleClicked, this, method(&TRadio::ListaDblClick));
    connect(Lista->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TRadio::SelectionChange);
    connect(Lista, &QAbstractItemView::pressed, this, &TRadio::RowPressed);
    // Enter acts on the row the keyboard stands on, selected or not.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // WidgetShortcut limits the key to the moments when the list itself has the focus, so
        // Enter on a button is left to that button. Return and the keypad's Enter are separate
        // keys and get a shortcut each.
        auto* enter = new QShortcut(QKeySequence(key), Lista);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this, report] {
            report([&] {
                // ActivateSelection() reads the selection, not the current row, so the current row
                // has to be selected first.
                SelectCurrentRow(*Lista);
                ListaDblClick();
            });
        });
    }
    // DesktopPlayChoice() is worked out from the list's current row, so a move of that row, or
    // rows added, removed or reset, may change the answer.
    const auto playChoice = [this] { emit DesktopPlayChoiceChange(); };
    connect(Lista->selectionModel(), &QItemSelectionModel::currentChanged, this, playChoice);
    for (auto rowsChange : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(Lista->model(), rowsChange, this, playChoice);
    connect(Lista->model(), &QAbstractItemModel::modelReset, this, playChoice);
    connect(PlayBTN, &QPushButton::clicked, this, method(&TRadio::PlayBTNClick));
    connect(StopBTN, &QPushButton::clicked, this, method(&TRadio::StopBTNClick));
    connect(Lirovid, &TEffectLabel::Click, this, method(&TRadio::LirovidClick));
    connect(Logo, &TClickImage::Click, this, method(&TRadio::LirovidClick));
    // setChecked() does not emit clicked, so taking the toggle back does not start this handler
    // again.
    for (QPushButton* button : RegionButtons())
        connect(button, &QPushButton::clicked, this, [this, report, button] {
            // The click has toggled the button; it latches when its list is in.
            button->setChecked(!button->isChecked());
            report([&] { BiHClick(button); });
        });
    connect(Scroller, &TScroller::timeout, this, method(&TRadio::ScrollerTimer));
    // handled is passed by reference through both lambdas, so MyEventsMessage() sets the caller's
    // own flag. If it throws, the error is reported and the flag stays as it was.
    MyEvents->OnMessage = [this, report](QObject* target, QEvent* event, bool& handled) {
        report([&] { MyEventsMessage(target, event, handled); });
    };
    connect(HideIT, &QPushButton::clicked, this, method(&TRadio::HideITClick));
    // Goes through close() rather than quitting outright, so that closeEvent() and with it
    // FormClose() run.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    connect(Status, &TEffectLabel::TextChange, this, &TRadio::StatusTextChange);
}

// In the order shown on screen, which differs from the keyboard order, where CRO precedes CG. The
// layout, the click connections and the unlatching in BiHClick() all go through this list, so a
// button left out would miss all three.
QList<QPushButton*> TRadio::RegionButtons() const { return {BiH, CG, CRO, MK, SLO, SRB, OSTALI}; }

// ---- start-up and shutdown ----------------------------------------------

void TRadio::FormCreate(TStartup& startup) { startup.Start(); }

void TRadio::ShowCaption(const QString& caption) { setWindowTitle(caption); }

void TRadio::SetPlayerBufferingTime(int ms) { FRadio->setBufferingTime(ms); }

void TRadio::ResetTicker() { Novosti->Reset(); }

// The available geometry leaves out desktop panels and docks, so it can be smaller than the
// screen. Without a screen the answer is the starting size, 756 by 492.
QSize TRadio::AvailableClientSize() const
{
    const QScreen* desktop = screen();
    return desktop ? desktop->availableGeometry().size() : QSize(kClientWidth, kClientHeight);
}

void TRadio::ShowClientHeight(int height) { setFixedHeight(height); }
void TRadio::ShowClientWidth(int width) { setFixedWidth(width); }

void TRadio::ShowAccentColor(const QColor& accent)
{
    // The cast is needed because the braced list must hold a single type, and Novosti is a
    // TNewsTicker.
    for (TEffectLabel* label : {Lirovid, static_cast<TEffectLabel*>(Novosti), Status})
        label->SetEffectColor(accent);
    // Changes one role in a copy of the current palette, so the window's other colours stay. Child
    // widgets inherit the role unless they set their own.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, accent);
    setPalette(palette);
}

void TRadio::ShowPage(const QString& address) { web->Navigate(address); }

void TRadio::ShowNews(const QString& text)
{
    Novosti->ShowNews(text);
    // The ticks count from here on, through the list load and the notices
    // that wait for the listener; none came during the download.
    Scroller->start();
}

// Leaves a ticker alone that already runs, as it does after ShowNews().
void TRadio::ShowTicker()
{
    if (!Scroller->isActive())
        Scroller->start();
}

void TRadio::ShowListLoaded(bool directoryRead) { Status->setText(ListLoadedStatus(directoryRead)); }

// Called from closeEvent(), while the player, the timer and the list still exist.
void TRadio::FormClose()
{
    Scroller->stop();
    FRadio->close();
    stationList_->Cancel(); // a load still running stops adding rows
}

// Centres the window the first time it is shown. Later show events, such as after it was hidden,
// leave it where the user put it.
void TRadio::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (const QScreen* desktop = screen()) {
        // Centres the frame, not the client area, so the title bar counts too. A frame of 756 by
        // 492 on an available area of 1920 by 1080 at the origin gets its top left corner at (582,
        // 294).
        QRect frame = frameGeometry();
        frame.moveCenter(desktop->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Qt's own focus chain would put the web page's widget, which the engine
// makes later, at its end.
bool TRadio::focusNextPrevChild(bool next)
{
    // With no target in the window's own order, Qt's chain decides. Otherwise returning true tells
    // Qt that the focus has moved, and the reason passed on says in which direction.
    QWidget* target = NextInTabOrder(keyboardOrder_, focusWidget(), next);
    if (target == nullptr)
        return QWidget::focusNextPrevChild(next);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TRadio::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

// ---- station list ---------------------------------------------------------

void TRadio::LoadDirectory(std::function<void(std::exception_ptr error)> ended)
{
    // Without a callback the load is simply started, and ListLoaded is the one sign of its end.
    if (!ended) {
        stationList_->Load({kDirectorySections.begin(), kDirectorySections.end()});
        return;
    }
    // Whichever load ends last counts: a region button pressed meanwhile
    // replaces this one, and its rows are the list that is whole.
    const auto loaded = std::make_shared<QMetaObject::Connection>();
    // Reached from two sides: with null when ListLoaded comes, or with the error when the load
    // calls it. Disconnecting first keeps later loads, such as a region button's, from calling
    // ended again. The connection sits in a shared pointer because this lambda is made before
    // connect() returns it.
    const auto end = [loaded, ended](std::exception_ptr error) {
        QObject::disconnect(*loaded);
        ended(error);
    };
    *loaded = connect(this, &TRadio::ListLoaded, this, [end] { end(nullptr); });
    try {
        stationList_->Load({kDirectorySections.begin(), kDirectorySections.end()}, {}, end);
    } catch (...) {
        // When Load() itself throws, the caller learns of it from the exception. The connection
        // must go, or the next list to load would call ended for this failed one.
        QObject::disconnect(*loaded);
        throw;
    }
}

// Serves all the region buttons, not just BiH. A click on CRO loads the sections "LINKS", "Kavora"
// and "CRO", and the button latched before stays latched until latch runs.
void TRadio::BiHClick(QPushButton* sender)
{
    // The button latches once its list is in; a newer click's load replaces
    // this one, and with it this latch.
    const auto latch = [this, sender] {
        // Clearing all the buttons before setting one leaves exactly one latched, also when the
        // same region is loaded again.
        for (QPushButton* button : RegionButtons())
            button->setChecked(false);
        sender->setChecked(true);
    };
    stationList_->Load({"LINKS", "Kavora", sender->objectName().toStdString()}, latch);
}

std::optional<TDirectoryRow> TRadio::SelectedRow() const { return stationList_->SelectedRow(); }

// ---- playback -------------------------------------------------------------

void TRadio::ActivateSelection()
{
    // The free function gets a pointer into this local copy, or null when nothing is selected. The
    // leading :: is needed because the member of the same name hides it.
    const std::optional<TDirectoryRow> row = SelectedRow();
    ::ActivateSelection(row ? &*row : nullptr, *FRadio, *platform_.Shell);
}

void TRadio::ListaDblClick() { ActivateSelection(); }
void TRadio::PlayBTNClick()
{
    // As Enter: right after start the list has a current row but no selection.
    SelectCurrentRow(*Lista);
    ActivateSelection();
}
void TRadio::StopBTNClick() { FRadio->stop(); }

// Unlike PlayBTNClick(), leaves the selection in the list alone and plays what DesktopPlayChoice()
// names.
void TRadio::PlayFromDesktop()
{
    const std::optional<TDirectoryRow> row = DesktopPlayChoice();
    ::ActivateSelection(row ? &*row : nullptr, *FRadio, *platform_.Shell);
}

std::optional<TDirectoryRow> TRadio::DesktopPlayChoice() const
{
    return StationToPlay(stationList_->CurrentRow(), FRadio->Status().stationName, FRadio->URL());
}

int TRadio::ListRowCount() const { return stationList_->RowCount(); }

// Row numbers count headings and links too, and those give nullopt. A caller that goes from 0 to
// ListRowCount() - 1 must expect such gaps.
std::optional<TStation> TRadio::ListStationAt(int row) const
{
    const std::optional<TDirectoryRow> at = stationList_->RowAt(row);
    if (!at || at->kind != TRowKind::Station)
        return std::nullopt;
    return TStation{at->caption, at->address};
}

int TRadio::ListCurrentRow() const { return stationList_->CurrentIndex(); }

void TRadio::PlayListRow(int row)
{
    const QModelIndex index = Lista->model()->index(row, TStationListModel::CaptionColumn);
    if (!index.isValid())
        return;
    // Moves the current row and the selection together: ActivateSelection() reads the selection,
    // and DesktopPlayChoice() the current row. A row the model has no index for was ignored above.
    Lista->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Lista->scrollTo(index);
    ActivateSelection();
}

void TRadio::FRadioStatusChange(const TPlayerStatus& status)
{
    // A status without a text of its own leaves the line as it was.
    if (const auto text = StatusTextFor(status))
        Status->setText(*text);
    // The tooltip is rebuilt when the title differs, not on every status. title_ keeps the last
    // one for PlayerVolumeChange(), which is told the volume alone.
    if (status.title != title_) {
        title_ = status.title;
        ShowStatusToolTip(*Status, title_, FRadio->volume());
    }
}

void TRadio::PlayerVolumeChange(int volume)
{
    // Reports its own errors, as the handlers connected in WireHandlers() do, so a caller gets no
    // exception from the tooltip.
    RunReportingErrors(*platform_.MessageBoxes, [this, volume] { ShowStatusToolTip(*Status, title_, volume); });
}

QWidget& TRadio::Page() const { return *web; }
QWidget& TRadio::BottomBar() const { return *Dno; }
QWidget& TRadio::StatusLine() const { return *Status; }

// ---- web pane, input filter, ticker ----------------------------------------

void TRadio::webNavigateComplete2() { SetPageBorderStyle(*web, 0); }

// Sets handled but never clears it, so a true value from the caller stays.
void TRadio::MyEventsMessage(QObject* target, QEvent* event, bool& handled)
{
    if (ShouldDropEvent(target, event, web))
        handled = true;
}

void TRadio::ScrollerTimer() { Novosti->Tick(); }

// ---- shell ------------------------------------------------------------------

void TRadio::LirovidClick() { platform_.Shell->Open(PartnerSiteAddress()); }

void TRadio::HideITClick()
{
    // isHidden() tells whether the panel itself was hidden, even while the whole window is not
    // visible, which isVisible() would mix up. The lines below read the new state: after hiding,
    // the caption is ">", and after showing it is "<".
    Lijevi->setVisible(Lijevi->isHidden());
    HideIT->setText(Lijevi->isHidden() ? QStringLiteral(">") : QStringLiteral("<"));
    HideIT->setAccessibleName(StationListToggleName(!Lijevi->isHidden()));
}
