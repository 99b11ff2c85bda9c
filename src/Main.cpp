#include "Main.h"

#include "playback/ActivateSelection.h"
#include "playback/HeadStart.h"
#include "web/ApplicationEvents.h"
#include "playback/StationToPlay.h"
#include "directory/DirectoryBaseUrl.h"
#include "EffectLabel.h"
#include "directory/EnvironmentDirectory.h"
#include "ErrorHandler.h"
#include "HtmlToColor.h"
#include "web/InputFilter.h"
#include "desktop/MprisService.h"
#include "playback/MpvPlayer.h"
#include "directory/NetworkTransfer.h"
#include "web/PageBorderStyle.h"
#include "PartnerSite.h"
#include "playback/Player.h"
#include "directory/ServerNotices.h"
#include "SkinManager.h"
#include "playback/StationPlayer.h"
#include "playback/StatusText.h"
#include "playback/StatusToolTip.h"
#include "directory/TextDecoding.h"
#include "web/WebEngineSetup.h"
#include "web/WebEnginePane.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 756;
constexpr int kClientHeight = 492;
constexpr int kRowKindRole = Qt::UserRole;

QFont WindowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif); // where Tahoma is missing
    return font;
}

QFrame* MakePanel(const QString& name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setAccessibleName(name);
    return panel;
}

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QString Decode(const std::string& serverText) { return DecodeTitle(serverText); }

} // namespace

TRadioPlatform RealPlatform()
{
    TRadioPlatform p;
    p.MakePlayer = [](QObject* parent) -> TPlayer* { return new TStationPlayer(MpvEngines(), {}, parent); };
    p.MakeWebPane = [](QWidget* parent) -> TWebPane* { return new TWebEnginePane(parent); };
    p.Shell = std::make_unique<TDesktopShell>();
    p.Transfer = std::make_unique<TNetworkTransfer>();
    p.MessageBoxes = std::make_unique<TModalMessageBoxes>();
    p.DirectoryBaseUrl = ::DirectoryBaseUrl();
    p.LocalCopyPath = LocalCopyPath();
    return p;
}

TRadio::TRadio(TRadioPlatform platform, QWidget* parent)
    : QWidget(parent), DirectoryBaseUrl(platform.DirectoryBaseUrl), platform_(std::move(platform))
{
    CreateComponents();
    WireHandlers();
    FormCreate();
}

TRadio::~TRadio()
{
    // The base class still sends events while it takes the children down;
    // they must not reach the handler of a window that is already gone.
    delete MyEvents;
}

void TRadio::CreateComponents()
{
    Q_INIT_RESOURCE(resources); // the artwork and skin live in a static library
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/images/kavora-radio-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    setObjectName(QStringLiteral("Radio"));
    setWindowTitle(QStringLiteral("Kavora Radio"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowOpacity(240.0 / 255.0);
    setFont(WindowFont());

    Skins = new TSkinManager(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);

    // Station panel: the logo over the list.
    Lijevi = MakePanel(QStringLiteral("Lijevi"), this);
    Lijevi->setProperty("bevel", "lowered");
    Lijevi->setFixedWidth(160);
    auto* left = new QVBoxLayout(Lijevi);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    Logo = new TClickImage(QStringLiteral("Logo"), Lijevi);
    Logo->setFixedHeight(60);
    Logo->setAlignment(Qt::AlignCenter);
    Logo->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    Logo->setCursor(Qt::PointingHandCursor);
    left->addWidget(Logo);

    // Web panel.
    Desni = MakePanel(QStringLiteral("Desni"), this);
    Desni->setProperty("bevel", "lowered");
    auto* right = new QVBoxLayout(Desni);
    right->setContentsMargins(0, 0, 0, 0);
    web = platform_.MakeWebPane(Desni);
    web->setObjectName(QStringLiteral("web"));
    web->setAccessibleName(QStringLiteral("web"));
    right->addWidget(web);

    FRadio = platform_.MakePlayer(this);
    FRadio->setObjectName(QStringLiteral("FRadio"));

    // Bottom bar: Play, Stop, the status line and the partner link.
    Dno = MakePanel(QStringLiteral("Dno"), this);
    Dno->setProperty("bevel", "raised-thin");
    Dno->setFixedHeight(23);
    auto* bottom = new QHBoxLayout(Dno);
    bottom->setContentsMargins(5, 0, 0, 0); // inside the skin's 1-pixel bevel
    bottom->setSpacing(1);
    Status = new TEffectLabel(QStringLiteral("Status"), Dno);
    Status->setText(QStringLiteral("Status: "));
    Status->setFixedHeight(21);
    Lirovid = new TEffectLabel(QStringLiteral("Lirovid"), Dno);
    Lirovid->setText(PartnerSiteHost());
    Lirovid->setFixedSize(107, 21);
    Lirovid->setCursor(Qt::PointingHandCursor);

    // Top bar with the news ticker, placed by hand: the ticker sets its width.
    Vrh = MakePanel(QStringLiteral("Vrh"), this);
    Vrh->setProperty("bevel", "raised");
    Vrh->setFixedHeight(23);
    Novosti = new TEffectLabel(QStringLiteral("Novosti"), Vrh);
    Novosti->setGeometry(3, 1, 11, 21);

    // Region buttons.
    Dugmici = MakePanel(QStringLiteral("Dugmici"), this);
    Dugmici->setProperty("bevel", "raised");
    Dugmici->setFixedHeight(25);
    auto* regions = new QHBoxLayout(Dugmici);
    regions->setContentsMargins(0, 0, 0, 0);
    regions->setSpacing(5);
    BiH = MakeButton(QStringLiteral("BiH"), QStringLiteral("BiH"), Dugmici);
    CRO = MakeButton(QStringLiteral("CRO"), QStringLiteral("CRO"), Dugmici);
    CG = MakeButton(QStringLiteral("CG"), QStringLiteral("CG"), Dugmici);
    MK = MakeButton(QStringLiteral("MK"), QStringLiteral("MK"), Dugmici);
    SLO = MakeButton(QStringLiteral("SLO"), QStringLiteral("SLO"), Dugmici);
    SRB = MakeButton(QStringLiteral("SRB"), QStringLiteral("SRB"), Dugmici);
    OSTALI = MakeButton(QStringLiteral("OSTALI"), QStringLiteral("OSTALI"), Dugmici);
    for (QPushButton* button : RegionButtons()) {
        button->setCheckable(true);
        button->setFixedSize(75, 19);
        regions->addWidget(button, 0, Qt::AlignVCenter);
    }
    regions->addStretch(1);

    Scroller = new QTimer(this);
    Scroller->setObjectName(QStringLiteral("Scroller"));
    Scroller->setInterval(100);

    Slicice = {QIcon(QStringLiteral(":/images/station.png")), QIcon(QStringLiteral(":/images/heading.png")),
               QIcon(QStringLiteral(":/images/link.png"))};

    PlayBTN = MakeButton(QStringLiteral("PlayBTN"), QStringLiteral("Play"), Dno);
    PlayBTN->setFixedSize(66, 17);
    StopBTN = MakeButton(QStringLiteral("StopBTN"), QStringLiteral("Stop"), Dno);
    StopBTN->setFixedSize(66, 17);

    Autor = new TEffectLabel(QStringLiteral("Autor"), Dugmici);
    Autor->setText(QStringLiteral("Made by Drumalek  "));
    Autor->setFixedSize(114, 19);
    Autor->SetEffectColor(Qt::black);
    Autor->SetShadow(QColor(0x80, 0x80, 0x80));
    regions->addWidget(Autor, 0, Qt::AlignVCenter);

    MyEvents = new TApplicationEvents(this);

    Lista = new QTreeWidget(Lijevi);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setAccessibleName(QStringLiteral("Lista"));
    Lista->setColumnCount(2);
    Lista->setHeaderHidden(true);
    Lista->header()->setSectionsClickable(false);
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
    Lista->setUniformRowHeights(true);
    left->addWidget(Lista, 1);

    HideIT = MakeButton(QStringLiteral("HideIT"), QStringLiteral("<"), Dno);
    HideIT->setFixedSize(16, 17);
    HideIT->setAccessibleDescription(QStringLiteral("HideIT"));

    bottom->addWidget(HideIT, 0, Qt::AlignVCenter);
    bottom->addWidget(PlayBTN, 0, Qt::AlignVCenter);
    bottom->addWidget(StopBTN, 0, Qt::AlignVCenter);
    bottom->addSpacing(7);
    bottom->addWidget(Status, 1, Qt::AlignVCenter);
    bottom->addWidget(Lirovid, 0, Qt::AlignVCenter);

    outer->addWidget(Vrh);
    outer->addWidget(Dugmici);
    middle->addWidget(Lijevi);
    middle->addWidget(Desni, 1);
    outer->addLayout(middle, 1);
    outer->addWidget(Dno);

    // Keyboard order: list, page, Play, Stop, the panel toggle, then the regions.
    QWidget::setTabOrder(Lista, web);
    QWidget::setTabOrder(web, PlayBTN);
    QWidget::setTabOrder(PlayBTN, StopBTN);
    QWidget::setTabOrder(StopBTN, HideIT);
    QWidget::setTabOrder(HideIT, BiH);
    QWidget::setTabOrder(BiH, CRO);
    QWidget::setTabOrder(CRO, CG);
    QWidget::setTabOrder(CG, MK);
    QWidget::setTabOrder(MK, SLO);
    QWidget::setTabOrder(SLO, SRB);
    QWidget::setTabOrder(SRB, OSTALI);

    Skins->Apply(*this);
}

void TRadio::WireHandlers()
{
    // Each handler reports its own errors: an exception must not unwind
    // through Qt's event delivery, which is not built for it.
    const auto report = [this](auto&& handler) { RunReportingErrors(*platform_.MessageBoxes, handler); };
    const auto method = [this, report](void (TRadio::*handler)()) {
        return [this, report, handler] { report([&] { (this->*handler)(); }); };
    };
    connect(web, &TWebPane::NavigateComplete2, this, method(&TRadio::webNavigateComplete2));
    connect(web, &TWebPane::NewWindowRequested, this,
            [this, report](const QUrl& url) { report([&] { platform_.Shell->Open(url.toString()); }); });
    connect(FRadio, &TPlayer::StatusChange, this, method(&TRadio::FRadioStatusChange));
    connect(FRadio, &TPlayer::NowPlayingChange, this,
            [this, report](const QString& title) { report([&] { FRadioNowPlayingChange(title); }); });
    connect(Lista, &QTreeWidget::itemDoubleClicked, this, method(&TRadio::ListaDblClick));
    // The player opens a station ahead of the double click, Play or Enter that asks for it.
    headStart_ = new THeadStart(*FRadio, {}, this);
    connect(Lista, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto row = SelectedRow();
        headStart_->Selected(row ? &*row : nullptr);
    });
    connect(Lista, &QTreeWidget::itemPressed, this, [this] {
        if (const auto row = SelectedRow())
            headStart_->Pressed(*row);
    });
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), Lista);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, method(&TRadio::ListaDblClick));
    }
    connect(PlayBTN, &QPushButton::clicked, this, method(&TRadio::PlayBTNClick));
    connect(StopBTN, &QPushButton::clicked, this, method(&TRadio::StopBTNClick));
    connect(Lirovid, &TEffectLabel::Click, this, method(&TRadio::LirovidClick));
    connect(Logo, &TClickImage::Click, this, method(&TRadio::LirovidClick));
    for (QPushButton* button : RegionButtons())
        connect(button, &QPushButton::clicked, this, [this, report, button] { report([&] { BiHClick(button); }); });
    connect(Scroller, &QTimer::timeout, this, method(&TRadio::ScrollerTimer));
    MyEvents->OnMessage = [this, report](QObject* target, QEvent* event, bool& handled) {
        report([&] { MyEventsMessage(target, event, handled); });
    };
    connect(HideIT, &QPushButton::clicked, this, method(&TRadio::HideITClick));
    Scroller->start(); // enabled from creation on
}

QList<QPushButton*> TRadio::RegionButtons() const { return {BiH, CG, CRO, MK, SLO, SRB, OSTALI}; }

// ---- start-up and shutdown ----------------------------------------------

void TRadio::FormCreate()
{
    const std::function<void()> steps[] = {
        [this] { SetCaption(); },
        [this] { SetPlayerBufferingTime(); },
        [this] { ApplyAccentColor(); },
        [this] { ResetTicker(); },
        [this] { FetchDirectory(); },
        [this] { OpenHomePage(); },
        [this] { ShowNews(); },
        [this] { LoadDirectory(); },
        [this] { ShowVersionNotice(); },
        [this] { ShowServerMessage(); },
        [this] { ApplyWindowSize(); },
    };
    for (const auto& step : steps) {
        try {
            step();
        } catch (const TLocalCopyWriteError& error) {
            platform_.MessageBoxes->ShowMessage(ErrorText(error));
            terminated_ = true;
            return;
        } catch (const std::exception& error) {
            // The remaining steps are skipped; the window opens all the same.
            platform_.MessageBoxes->ShowError(ErrorText(error));
            return;
        }
    }
}

void TRadio::SetCaption() { setWindowTitle(QStringLiteral("Kavora Radio ") + QLatin1String(ProgramVersion)); }

void TRadio::SetPlayerBufferingTime() { FRadio->setBufferingTime(1000); }

void TRadio::ApplyAccentColor()
{
    const QColor accent = ColorValueToQColor(HtmlToColor("#ff9900"));
    for (TEffectLabel* label : {Lirovid, Novosti, Status})
        label->SetEffectColor(accent);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, accent);
    setPalette(palette);
}

void TRadio::ResetTicker() { Ticker.Reset(); }

void TRadio::FetchDirectory()
{
    Server = FetchDirectoryFile(*platform_.Transfer, DirectoryBaseUrl, platform_.LocalCopyPath);
}

void TRadio::OpenHomePage() { web->Navigate(DirectoryBaseUrl); }

void TRadio::ShowNews()
{
    Novosti->setText(Decode(Server.NewsText));
    // The label sizes itself to its text; that width is what the ticker reveals.
    Novosti->resize(Novosti->sizeHint().width(), Novosti->height());
    Ticker.SetFullWidth(Novosti->width());
}

void TRadio::ShowVersionNotice()
{
    if (VersionNoticeNeeded(Server.ServerVersion, ProgramVersion))
        platform_.MessageBoxes->ShowMessage(QString::fromUtf8(kVersionNotice));
}

void TRadio::ShowServerMessage()
{
    if (!Server.ServerMessage.empty())
        platform_.MessageBoxes->ShowMessage(Decode(Server.ServerMessage));
}

void TRadio::ApplyWindowSize()
{
    const QScreen* desktop = screen();
    const QSize available = desktop ? desktop->availableGeometry().size() : QSize(kClientWidth, kClientHeight);
    if (!Server.WindowHeightText.empty())
        setFixedHeight(ClientLengthFromText(Server.WindowHeightText, available.height()));
    if (!Server.WindowWidthText.empty())
        setFixedWidth(ClientLengthFromText(Server.WindowWidthText, available.width()));
}

void TRadio::FormClose()
{
    Scroller->stop();
    FRadio->close();
    ++loadGeneration_; // a load still running stops adding rows
}

void TRadio::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (const QScreen* desktop = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(desktop->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TRadio::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

// ---- station list ---------------------------------------------------------

bool TRadio::LoadDirectorySection(const TProfileFile& file, TTextEncoding encoding, std::string_view section,
                                  int load)
{
    for (const TDirectoryRow& row : SectionRows(file, section, encoding)) {
        auto* item = new QTreeWidgetItem(Lista);
        item->setIcon(0, Slicice.value(int(row.kind)));
        item->setText(0, row.caption);
        item->setData(0, kRowKindRole, int(row.kind));
        item->setText(1, row.address);
        // Keep the window answering during a long load; a region click in
        // between starts a newer load, and this one then stops.
        QCoreApplication::processEvents();
        if (load != loadGeneration_)
            return false;
    }
    return true;
}

void TRadio::LoadDirectory()
{
    const int load = ++loadGeneration_;
    Lista->clear();
    const TProfileFile file = TProfileFile::Open(platform_.LocalCopyPath);
    const TTextEncoding encoding = DetectDirectoryEncoding(file.Bytes());
    for (std::string_view section : kDirectorySections)
        if (!LoadDirectorySection(file, encoding, section, load))
            break;
    Status->setText(QStringLiteral("Status: Lista uspjesno ucitana.."));
}

void TRadio::BiHClick(QPushButton* sender)
{
    const int load = ++loadGeneration_;
    Lista->clear();
    const TProfileFile file = TProfileFile::Open(platform_.LocalCopyPath);
    const TTextEncoding encoding = DetectDirectoryEncoding(file.Bytes());
    if (!LoadDirectorySection(file, encoding, "LINKS", load) || !LoadDirectorySection(file, encoding, "Kavora", load))
        return;
    for (QPushButton* button : RegionButtons())
        button->setChecked(false);
    sender->setChecked(true);
    LoadDirectorySection(file, encoding, sender->objectName().toStdString(), load);
}

std::optional<TDirectoryRow> TRadio::SelectedRow() const
{
    const QTreeWidgetItem* item = Lista->currentItem();
    if (item == nullptr || !item->isSelected())
        return std::nullopt;
    TDirectoryRow row;
    row.caption = item->text(0);
    row.address = item->text(1);
    row.kind = TRowKind(item->data(0, kRowKindRole).toInt());
    return row;
}

// ---- playback -------------------------------------------------------------

void TRadio::ActivateSelection()
{
    const std::optional<TDirectoryRow> row = SelectedRow();
    ::ActivateSelection(row ? &*row : nullptr, *FRadio, *platform_.Shell, CurrentStationName);
}

void TRadio::ListaDblClick() { ActivateSelection(); }
void TRadio::PlayBTNClick() { ActivateSelection(); }
void TRadio::StopBTNClick() { FRadio->stop(); }

void TRadio::PlayFromDesktop()
{
    const std::optional<TDirectoryRow> row = StationToPlay(SelectedRow(), CurrentStationName, FRadio->URL());
    ::ActivateSelection(row ? &*row : nullptr, *FRadio, *platform_.Shell, CurrentStationName);
}

void TRadio::FRadioStatusChange()
{
    if (const auto text = StatusTextFor(FRadio->playState(), CurrentStationName, FRadio->bitRate()))
        Status->setText(*text);
}

void TRadio::FRadioNowPlayingChange(const QString& title) { Status->setToolTip(StatusToolTip(title)); }

// ---- web pane, input filter, ticker ----------------------------------------

void TRadio::webNavigateComplete2() { SetPageBorderStyle(*web, 0); }

void TRadio::MyEventsMessage(QObject* target, QEvent* event, bool& handled)
{
    if (ShouldDropEvent(target, event, web))
        handled = true;
}

void TRadio::ScrollerTimer() { Novosti->resize(Ticker.Tick(Novosti->width()), Novosti->height()); }

// ---- shell ------------------------------------------------------------------

void TRadio::LirovidClick() { platform_.Shell->Open(PartnerSiteAddress()); }

void TRadio::HideITClick()
{
    Lijevi->setVisible(Lijevi->isHidden());
    HideIT->setText(Lijevi->isHidden() ? QStringLiteral(">") : QStringLiteral("<"));
}

// ---- desktop ------------------------------------------------------------------

std::unique_ptr<TMprisService> PublishOnDesktop(TRadio& radio, const QDBusConnection& bus)
{
    TMprisWindow window;
    window.StationName = [&radio] { return radio.CurrentStationName; };
    window.Play = [&radio] { radio.PlayFromDesktop(); };
    window.Raise = [&radio] {
        radio.showNormal();
        radio.raise();
        radio.activateWindow();
    };
    window.Quit = [&radio] { radio.close(); };
    return TMprisService::Start(bus, *radio.FRadio, std::move(window));
}

// ---- program entry ------------------------------------------------------------

int ProgramEntry(int argc, char** argv)
{
    PrepareWebEngine();
    TApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavora-radio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kavora-radio"));

    TRadio Radio(RealPlatform());
    application.SetMessageBoxes(&Radio.MessageBoxes());
    if (Radio.Terminated())
        return 1;
    Radio.show();
    const auto mpris = PublishOnDesktop(Radio, QDBusConnection::sessionBus());
    const int status = application.exec();
    application.SetMessageBoxes(nullptr); // they go with the window
    return status;
}
