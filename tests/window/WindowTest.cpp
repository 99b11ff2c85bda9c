/*
 * Runs the whole radio window on fake services and checks what a listener meets: the rows, the
 * buttons, the layout, the spoken names and the error boxes. Every test begins with Start or
 * StartOnFixture, which writes the list's bytes to a temporary file and returns a window that has
 * been through start-up. Clicks on the region buttons then load the list again, and Rows turns it
 * into plain values to compare with constants that mirror the fixture file. Faults are switched on
 * through the fakes, before start-up or after it, depending on which step has to fail.
 */
#include "window/ErrorHandler.h"
#include "support/Fakes.h"
#include "support/Wait.h"
#include "support/ListRows.h"
#include "Main.h"
#include "playback/Player.h"
#include "support/TestFiles.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include "window/EffectLabel.h"

namespace {

// The macro must be a string literal given by the build, since the compiler joins it to the file
// name.
const QString kFixture = QStringLiteral(KAVORA_WINDOW_FIXTURES "/lista.dat");

// One list row as plain values. In the expected rows, image 0 goes with a station, 1 with a
// heading that has no address, and 2 with a link. The defaulted comparison is what lets whole
// vectors be compared.
struct Row {
    QString caption;
    QString address;
    int image;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by the argument's namespace and uses it for the rows of a failed
// comparison, so it has to stay in the same namespace as Row.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.caption.toStdString() << ", " << row.address.toStdString() << ", " << row.image << "}";
}

// The rows are copies, so a result stays valid when the list is loaded again.
std::vector<Row> Rows(const TRadio& radio)
{
    std::vector<Row> rows;
    for (int i = 0; i < RowCount(*radio.Lista); ++i)
        rows.push_back({CaptionAt(*radio.Lista, i), AddressAt(*radio.Lista, i), KindAt(*radio.Lista, i)});
    return rows;
}

// The bullet brings its own trailing space, while the heading sign leaves the space to its users.
// Both are built from code points and do not depend on the encoding of this source file.
const QString kBullet = QString(QChar(0x2022)) + ' ';
const QString kHeading = QString(QChar(0x00A4));

// The rows of each section of the fixture, in file order.
const std::vector<Row> kLinks = {{kBullet + "Portal", "http://portal.example/", 2},
                                 {kBullet + "Forum", "https://forum.example/", 2}};
const std::vector<Row> kKavora = {{"Kavora Pop", "http://127.0.0.1:1/pop.mp3", 0}};
// Keyed by the object name of the region button. The same station stands under BiH and SLO and
// must be listed in both. The SRB row with tags and an entity has to reach the list unchanged.
const std::map<QString, std::vector<Row>> kRegions = {
    {"BiH",
     {{kHeading + " Sarajevo", "", 1},
      {QString::fromUtf8("Radio Šlager"), "http://127.0.0.1:1/slager?id=5", 0},
      {"Radio Dupli", "http://127.0.0.1:1/dupli", 0},
      {QString(QChar(0x2022)) + " Vijesti", "http://vijesti.example/", 2}}},
    {"CG", {{QString::fromUtf8("Radio Đurđevak"), "http://127.0.0.1:1/cg", 0}}},
    {"CRO", {{QString::fromUtf8("Radio Žiža"), "http://127.0.0.1:1/cro", 0}}},
    {"MK", {{QString::fromUtf8("Radio Ćup"), "http://127.0.0.1:1/mk", 0}}},
    {"SLO", {{"Radio Dupli", "http://127.0.0.1:1/dupli", 0}}},
    {"SRB",
     {{"<b>Radio</b> &amp; Beograd", "http://127.0.0.1:1/srb1", 0},
      {QString::fromUtf8("Radio Čačak"), "http://127.0.0.1:1/srb2", 0}}},
    {"OSTALI", {{"Radio Ostali", "http://127.0.0.1:1/ostali", 0}}},
};

// Joins sections in the order given. It takes pointers to avoid copying the vectors into the
// argument list; none may be null.
std::vector<Row> Concat(std::initializer_list<const std::vector<Row>*> parts)
{
    std::vector<Row> all;
    for (const auto* part : parts)
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

// GoogleTest builds a new fixture object for every test, so the directory, the fakes and the
// outcome are fresh each time.
class WindowTest : public ::testing::Test {
protected:
    // A window started on a local copy with the given bytes (the download fails).
    std::unique_ptr<TRadio> Start(const QByteArray& localCopy)
    {
        const QString path = dir.filePath(QStringLiteral("lista.dat"));
        // Must come before the start, which loads the list from this path.
        WriteBytes(path, localCopy);
        return StartedRadio(FakePlatform(path, fakes), &outcome);
    }
    std::unique_ptr<TRadio> StartOnFixture() { return Start(ReadBytes(kFixture)); }

    // The directory and the fakes belong to the fixture and the window to the test body, so the
    // window is destroyed first and never outlives them.
    QTemporaryDir dir;
    TFakes fakes;
    // Starts as Abandoned, so a later Done can only come from the start-up itself.
    TStartup::TOutcome outcome = TStartup::TOutcome::Abandoned;
};

} // namespace

TEST_F(WindowTest, ListsEverySectionInOrderAfterStartUp)
{
    const auto radio = StartOnFixture();
    // Without a chosen region all sections are listed, and the station found in two of them
    // appears twice.
    const std::vector<Row> expected =
        Concat({&kLinks, &kKavora, &kRegions.at("BiH"), &kRegions.at("CG"), &kRegions.at("CRO"), &kRegions.at("MK"),
                &kRegions.at("SLO"), &kRegions.at("SRB"), &kRegions.at("OSTALI")});
    EXPECT_EQ(Rows(*radio), expected);
    EXPECT_EQ(radio->Status->text(), QStringLiteral("Status: Lista uspjesno ucitana.."));
    for (QPushButton* button : radio->RegionButtons())
        EXPECT_FALSE(button->isChecked()) << button->objectName().toStdString();
}

TEST_F(WindowTest, RegionButtonShowsLinksOwnSectionAndItsRegionLatched)
{
    const auto radio = StartOnFixture();
    for (QPushButton* button : radio->RegionButtons()) {
        const QString name = button->objectName();
        button->click();
        // Compared straight after the click with no waiting, so the load has to be finished when
        // click() returns.
        EXPECT_EQ(Rows(*radio), Concat({&kLinks, &kKavora, &kRegions.at(name)})) << name.toStdString();
        // Exactly one button may be latched, which also shows that the one from the previous turn
        // was released.
        for (QPushButton* other : radio->RegionButtons())
            EXPECT_EQ(other->isChecked(), other == button)
                << name.toStdString() << " / " << other->objectName().toStdString();
        EXPECT_EQ(radio->Status->text(), QStringLiteral("Status: Lista uspjesno ucitana.."));
    }
}

TEST_F(WindowTest, ClickingTheLatchedButtonAgainReloadsTheSameRows)
{
    const auto radio = StartOnFixture();
    radio->SRB->click();
    // A plain checkable button would switch off on the second click. Here it has to stay down,
    // with the rows neither doubled nor lost.
    radio->SRB->click();
    EXPECT_TRUE(radio->SRB->isChecked());
    EXPECT_EQ(Rows(*radio), Concat({&kLinks, &kKavora, &kRegions.at("SRB")}));
}

TEST_F(WindowTest, OstaliAfterSrbReleasesSrb)
{
    const auto radio = StartOnFixture();
    radio->SRB->click();
    radio->OSTALI->click();
    EXPECT_FALSE(radio->SRB->isChecked());
    EXPECT_TRUE(radio->OSTALI->isChecked());
}

TEST_F(WindowTest, DirectoryWithOnlyInfoGivesAnEmptyListAndTheLoadedText)
{
    // An empty copy holds no directory: the list could not be loaded.
    const std::pair<QByteArray, QString> cases[] = {
        {"[INFO]\r\nVerzija=v1.1\r\n", QStringLiteral("Status: Lista uspjesno ucitana..")},
        {QByteArray(), QStringLiteral("Status: Lista se nije mogla ucitati..")}};
    // Each turn overwrites the same file and starts a new window, the previous one having been
    // destroyed at the end of its turn.
    for (const auto& [copy, status] : cases) {
        const auto radio = Start(copy);
        EXPECT_EQ(RowCount(*radio->Lista), 0);
        EXPECT_EQ(radio->Status->text(), status);
    }
}

TEST_F(WindowTest, UtfEightDirectoryMarksRowsByTheUtfEightSigns)
{
    // The bytes are UTF-8: C2 A4 is the heading sign, E2 80 A2 the bullet and C5 A0 the letter Š.
    // LINKS stands last in the file but is expected first, so the order of the list does not
    // follow the order of the sections in the file.
    const auto radio =
        Start(QByteArray("[BiH]\n\xC2\xA4 Naslov=\n\xE2\x80\xA2 Web=http://w.example/\nRadio \xC5\xA0=http://s/\n"
                         "[LINKS]\nPortal=http://p.example/\n"));
    const std::vector<Row> expected = {{kBullet + "Portal", "http://p.example/", 2},
                                       {kHeading + " Naslov", "", 1},
                                       {kBullet + "Web", "http://w.example/", 2},
                                       {QString::fromUtf8("Radio Š"), "http://s/", 0}};
    EXPECT_EQ(Rows(*radio), expected);
}

// A click during a load starts a second load inside the first. The older one must then give up
// without adding further rows, or BiH stations would end up in the SRB list.
TEST_F(WindowTest, RegionClickDuringALongLoadLeavesOnlyTheNewerList)
{
    QByteArray copy = "[LINKS]\r\nPortal=http://portal.example/\r\n[BiH]\r\n";
    for (int i = 0; i < 500000; ++i)
        copy += "Radio " + QByteArray::number(i) + "=http://127.0.0.1:1/" + QByteArray::number(i) + "\r\n";
    copy += "[SRB]\r\nRadio Beograd=http://127.0.0.1:1/srb\r\n";
    const auto radio = Start(copy);

    // -1 means the click never came. The check of loadsWhenClicked catches that first, as -1 rows
    // would pass the row check.
    int rowsWhenClicked = -1;
    int loads = 0;
    int loadsWhenClicked = -1;
    // Connected after start-up, so the load done there is not counted.
    QObject::connect(radio.get(), &TRadio::ListLoaded, [&] { ++loads; });
    // A zero timer fires the next time events are processed. It can therefore only run inside
    // LoadDirectory if the load itself lets events through.
    QTimer::singleShot(0, radio.get(), [&] {
        rowsWhenClicked = RowCount(*radio->Lista);
        loadsWhenClicked = loads;
        radio->SRB->click();
    });
    bool loaded = false;
    QObject::connect(radio.get(), &TRadio::ListLoaded, [&] { loaded = true; });
    radio->LoadDirectory();
    // Waits up to a minute, because the load may still be going on when LoadDirectory returns.
    ASSERT_TRUE(SpinUntil([&] { return loaded; }, 60'000));

    // The click came in the middle of the load (still reading the file, or
    // adding its rows).
    ASSERT_EQ(loadsWhenClicked, 0);
    // Start-up had already filled the list with 500002 rows: the portal, 500000 stations and Radio
    // Beograd. A smaller number thus also shows that the reload had cleared the old ones.
    ASSERT_LT(rowsWhenClicked, 500000);
    const std::vector<Row> expected = {{kBullet + "Portal", "http://portal.example/", 2},
                                       {"Radio Beograd", "http://127.0.0.1:1/srb", 0}};
    EXPECT_EQ(Rows(*radio), expected);
    EXPECT_TRUE(radio->SRB->isChecked());
}

TEST_F(WindowTest, HideItTogglesTheStationPanelAndTheWebPanelTakesItsWidth)
{
    const auto radio = StartOnFixture();
    radio->show();
    radio->HideIT->click();
    // Lets the pending layout work run before the geometry is read.
    QApplication::processEvents();
    EXPECT_TRUE(radio->Lijevi->isHidden());
    EXPECT_EQ(radio->HideIT->text(), QStringLiteral(">"));
    // The 160 pixels of the hidden panel go to the web panel: 596 + 160 = 756, starting at x = 0.
    EXPECT_EQ(radio->Desni->geometry(), QRect(0, 48, 756, 421));
    radio->HideIT->click();
    QApplication::processEvents();
    EXPECT_FALSE(radio->Lijevi->isHidden());
    EXPECT_EQ(radio->HideIT->text(), QStringLiteral("<"));
    EXPECT_EQ(radio->Desni->geometry(), QRect(160, 48, 596, 421));
}

TEST_F(WindowTest, ComponentsSitWhereTheWindowPlacesThem)
{
    const auto radio = StartOnFixture();
    radio->show();
    QApplication::processEvents();
    EXPECT_EQ(radio->size(), QSize(756, 492));
    EXPECT_EQ(radio->minimumSize(), radio->maximumSize()); // fixed size

    // Each position is relative to the widget's own parent. The bands fill the height without a
    // gap: 23 + 25 + 421 + 23 = 492. The region buttons are 75 wide and 80 apart, which leaves 5
    // pixels between them.
    const std::vector<std::pair<QWidget*, QRect>> places = {
        {radio->Vrh, {0, 0, 756, 23}},       {radio->Dugmici, {0, 23, 756, 25}}, {radio->Lijevi, {0, 48, 160, 421}},
        {radio->Desni, {160, 48, 596, 421}}, {radio->Dno, {0, 469, 756, 23}},    {radio->Logo, {3, 3, 154, 60}},
        {radio->Lista, {3, 63, 154, 355}},   {radio->web, {3, 3, 590, 415}},     {radio->HideIT, {6, 3, 16, 17}},
        {radio->PlayBTN, {23, 3, 66, 17}},   {radio->StopBTN, {90, 3, 66, 17}},  {radio->Lirovid, {648, 1, 107, 21}},
        {radio->BiH, {3, 3, 75, 19}},        {radio->CG, {83, 3, 75, 19}},       {radio->CRO, {163, 3, 75, 19}},
        {radio->MK, {243, 3, 75, 19}},       {radio->SLO, {323, 3, 75, 19}},     {radio->SRB, {403, 3, 75, 19}},
        {radio->OSTALI, {483, 3, 75, 19}},   {radio->Autor, {639, 3, 114, 19}},
    };
    for (const auto& [widget, rect] : places)
        EXPECT_EQ(widget->geometry(), rect) << widget->objectName().toStdString();
    // The status line starts after Stop and runs up to the partner link.
    EXPECT_EQ(radio->Status->geometry().topLeft(), QPoint(164, 1));
    // right() is the last pixel inside the rectangle, so being less than the link's x means that
    // the two do not overlap. With the start at 164 and the link at 648, at most 484 pixels are
    // available.
    EXPECT_LT(radio->Status->geometry().right(), radio->Lirovid->x());
    EXPECT_GE(radio->Status->width(), 480);
    EXPECT_EQ(radio->Novosti->geometry().topLeft(), QPoint(3, 1));
    EXPECT_EQ(radio->Novosti->height(), 21);
}

// The window's settings as its table lists them, each as the listener can
// see it once the window is up.
TEST_F(WindowTest, TheWindowHasTheSettingsOfItsTable)
{
    const auto radio = StartOnFixture();
    radio->show();
    QApplication::processEvents();
    const Qt::WindowFlags flags = radio->windowFlags();
    const QRect desktop = radio->screen()->availableGeometry();
    // The centre is rounded to whole pixels when a size is even, hence the tolerance of one pixel
    // below.
    const QPoint offCentre = radio->frameGeometry().center() - desktop.center();
    const QList<QSize> iconSizes = radio->windowIcon().availableSizes();
    // The conditions are evaluated while this table is built, so the window must already be shown
    // and its events processed.
    const struct {
        const char* setting;
        bool holds;
    } settings[] = {
        {"caption: the program and its version", radio->windowTitle() == QStringLiteral("Kavora Radio v1.1")},
        {"client area 756 x 492", radio->size() == QSize(756, 492)},
        {"fixed size", radio->minimumSize() == radio->maximumSize()},
        {"system menu", bool(flags & Qt::WindowSystemMenuHint)},
        {"minimise box", bool(flags & Qt::WindowMinimizeButtonHint)},
        {"no maximise box", !(flags & Qt::WindowMaximizeButtonHint)},
        {"centred on the desktop", std::abs(offCentre.x()) <= 1 && std::abs(offCentre.y()) <= 1},
        {"alpha 240 of 255", std::abs(radio->windowOpacity() - 240.0 / 255.0) < 0.01},
        {"font Tahoma", radio->font().family() == QStringLiteral("Tahoma")},
        {"font 11 pixels high", radio->font().pixelSize() == 11},
        {"icon in 16, 32 and 48 pixels",
         iconSizes.contains(QSize(16, 16)) && iconSizes.contains(QSize(32, 32)) && iconSizes.contains(QSize(48, 48))},
    };
    for (const auto& s : settings)
        EXPECT_TRUE(s.holds) << s.setting;
}

TEST_F(WindowTest, SkinPaintsTheListDarkAndTheLabelsInTheAccentColour)
{
    // A copy without stations leaves the list empty, so the pixel sampled near its bottom is
    // background and not a row.
    const auto radio = Start(QByteArray("[INFO]\r\nInfo=Vijesti dana\r\n"));
    radio->show();
    QApplication::processEvents();
    const QImage list = radio->Lista->grab().toImage();
    EXPECT_EQ(list.pixelColor(list.width() / 2, list.height() - 5), QColor(0x1a, 0x1a, 0x1a));
    const QImage surface = radio->Dno->grab().toImage();
    EXPECT_EQ(surface.pixelColor(surface.width() / 2, surface.height() / 2), QColor(0x2f, 0x2f, 0x2f));

    // Some pixel of each accented label's text is orange (#ff9900).
    const auto hasAccent = [](QWidget* label) {
        const QImage image = label->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Smoothed letter edges mix the text colour with the background, so a range is
                // accepted around 255, 153, 0. A single matching pixel is enough.
                if (c.red() > 200 && c.green() > 110 && c.green() < 190 && c.blue() < 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasAccent(radio->Status));
    EXPECT_TRUE(hasAccent(radio->Lirovid));
    EXPECT_TRUE(hasAccent(radio->Novosti));
    EXPECT_FALSE(hasAccent(radio->Autor));
}

TEST_F(WindowTest, DirectoryTextIsShownAsPlainText)
{
    const auto radio = StartOnFixture();
    // Searches the children at every depth, so a label added later is covered too. Without the
    // plain format Qt would guess from the text and could render tags that came from the directory
    // or a server.
    for (const QLabel* label : radio->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

// What a screen reader says of each control, in the local language: a
// label its text, the rest a name of its own. The panels keep their local
// component names.
TEST_F(WindowTest, ControlsCarryAccessibleNamesInTheLocalLanguage)
{
    const auto radio = StartOnFixture();
    radio->show();
    // Texts that a label shows are read from the label itself, so changing the caption does not
    // break the table. The fixed strings are compared exactly, trailing spaces included.
    const struct {
        QWidget* widget;
        QString name, description;
    } cases[] = {
        {radio->Lista, "Lista stanica", ""},
        {radio->Logo, "Kavora Radio", radio->Lirovid->text()},
        {radio->web, "Stranica servera", ""},
        {radio->Lirovid, radio->Lirovid->text(), "Partnerska stranica"},
        // What the tooltip says, as plain text: a screen reader reads no markup.
        {radio->Status, radio->Status->text(), "Jacina zvuka: 50%"},
        {radio->Novosti, radio->Novosti->text(), ""},
        {radio->Autor, "Made by Drumalek  ", ""},
        {radio->PlayBTN, "Play", ""},
        {radio->StopBTN, "Stop", ""},
        {radio->HideIT, "Sakrij listu stanica", ""},
        {radio->BiH, "BiH", ""},
        {radio->Lijevi, "Lijevi", ""},
        {radio->Desni, "Desni", ""},
        {radio->Dno, "Dno", ""},
        {radio->Vrh, "Vrh", ""},
        {radio->Dugmici, "Dugmici", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        // Qt keeps and owns this interface; it must not be deleted here.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), c.name);
        EXPECT_EQ(a->text(QAccessible::Description), c.description);
    }
}

// No control is spoken by its name in the code, unless that is what it
// shows (a region button's caption) or a panel's local name.
TEST_F(WindowTest, NoControlIsSpokenByItsCodeName)
{
    const auto radio = StartOnFixture();
    radio->show();
    const QStringList panels = {"Lijevi", "Desni", "Dno", "Vrh", "Dugmici"};
    for (QWidget* widget : radio->findChildren<QWidget*>()) {
        const QString code = widget->objectName();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        // Skips children without an object name, the panels, whose names are allowed, and widgets
        // that have no accessible interface.
        if (code.isEmpty() || panels.contains(code) || a == nullptr)
            continue;
        SCOPED_TRACE(code.toStdString());
        // A widget that reports a value counts as showing no text, so its name has to differ from
        // its code name. For the others, a region button for example, the same word is fine if it
        // is the caption.
        const QString shown = a->text(QAccessible::Value).isEmpty() ? widget->property("text").toString() : QString();
        EXPECT_TRUE(a->text(QAccessible::Name) != code || shown == code) << a->text(QAccessible::Name).toStdString();
        EXPECT_NE(a->text(QAccessible::Description), code);
    }
}

TEST_F(WindowTest, PartnerLinkAndLogoOpenThePartnerSite)
{
    const auto radio = StartOnFixture();
    radio->show();
    // The casts give both pointers one type, without which the list in braces could not be
    // deduced.
    for (QWidget* target : {static_cast<QWidget*>(radio->Lirovid), static_cast<QWidget*>(radio->Logo)}) {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    // Must hold before the entries are read. Two entries also mean that each press and release
    // opened the site once, and that start-up opened nothing.
    ASSERT_EQ(fakes.shell->opened.size(), 2);
    EXPECT_EQ(fakes.shell->opened[0], fakes.shell->opened[1]);
    EXPECT_TRUE(fakes.shell->opened[0].startsWith("https://"));
    EXPECT_TRUE(fakes.shell->opened[0].contains(radio->Lirovid->text()));
}

TEST_F(WindowTest, AFailingStartUpStepIsReportedAndTheWindowStillWorks)
{
    // Has to be set before the start, as the failing step runs during it.
    fakes.navigateThrows = true; // the home page step fails
    const auto radio = StartOnFixture();
    EXPECT_EQ(fakes.boxes->errors, QStringList{QStringLiteral("page failed")});
    // Equal lists mean that the error was the only box of any kind.
    EXPECT_EQ(fakes.boxes->shown, fakes.boxes->errors); // the later steps, notices included, were skipped
    EXPECT_EQ(radio->windowTitle(), QStringLiteral("Kavora Radio v1.1"));
    EXPECT_EQ(RowCount(*radio->Lista), 0);
    EXPECT_EQ(outcome, TStartup::TOutcome::Done); // the window opens all the same

    radio->show();
    // The failure had left the list empty, so these rows come from a load that the click itself
    // started.
    radio->BiH->click();
    EXPECT_EQ(Rows(*radio), Concat({&kLinks, &kKavora, &kRegions.at("BiH")}));
    radio->HideIT->click();
    EXPECT_EQ(radio->HideIT->text(), QStringLiteral(">"));
}

TEST_F(WindowTest, AnExceptionInAHandlerIsShownAndTheProgramGoesOn)
{
    const auto radio = StartOnFixture();
    // Drops the boxes of the start-up. The errors are left as they are, so the check below also
    // proves that start-up reported none.
    fakes.boxes->shown.clear();
    // Set only now, so that the start-up runs undisturbed.
    fakes.shell->throws = true;
    radio->show();
    const QPointF at(5, 5);
    QMouseEvent release(QEvent::MouseButtonRelease, at, radio->Lirovid->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The exception has to be caught before this call returns, or it would leave the test body and
    // the box would never be seen.
    QApplication::sendEvent(radio->Lirovid, &release);
    EXPECT_EQ(fakes.boxes->errors, QStringList{QStringLiteral("shell failed")});
    radio->SRB->click();
    EXPECT_TRUE(radio->SRB->isChecked());
}

TEST_F(WindowTest, AnErrorQuotingServerBytesShowsThemInTheDirectorysCodePage)
{
    // The byte 9A is not valid UTF-8 on its own, and the error text must show it as š. A value
    // that is no number stands where an integer is expected, so the bytes get into the message.
    const auto radio = Start(QByteArray("[INFO]\r\nVerzija=v1.1\r\nVisina=vi\x9a\r\n"));
    EXPECT_EQ(fakes.boxes->errors, QStringList{QString::fromUtf8("'viš' is not a valid integer value")});
}
