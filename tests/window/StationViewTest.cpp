// The station list from the keyboard and to a screen reader, on a shown and
// active window whose list starts, as every directory's does, with its links
// and a heading: what each kind of row says it is, the cursor row at start,
// what Play and Enter play then, and typing a caption's start.
#include "support/ListRows.h"
#include "window/ActiveWindow.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>

namespace {

const QString kBullet = QString(QChar(0x2022)) + ' ';
const QString kHeading = QString(QChar(0x00A4)) + ' ';

class StationViewTest : public ActiveWindow {
protected:
    QByteArray LocalCopy() const override
    {
        return "[INFO]\r\nVerzija=v1.1\r\n"
               "[LINKS]\r\nPortal=http://portal.example/\r\nForum=http://forum.example/\r\n"
               "[Kavora]\r\n\xA4 Kavora u\x9Eivo=\r\nKavora Pop=http://127.0.0.1:9/pop\r\n"
               "[BiH]\r\nRadio Alfa=http://127.0.0.1:9/alfa\r\nRadio Cazin=http://127.0.0.1:9/cazin\r\n"
               "\x95Vijesti=http://vijesti.example/\r\n";
    }
    int ListedRows() const override { return 7; }

    QString Current() const { return CaptionAt(*radio->Lista, radio->Lista->currentIndex().row()); }
};

// What a screen reader reads of row `row`.
struct TSpoken {
    QAccessible::Role role;
    QString name;
    QString description;
};

TSpoken SpokenRow(QWidget& list, int row)
{
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&list);
    QAccessibleInterface* cell = view->tableInterface()->cellAt(row, 0);
    return {cell->role(), cell->text(QAccessible::Name), cell->text(QAccessible::Description)};
}

// A heading and a link say what they are in the local language, and their
// names leave out the marker (Orca read "¤" as "currency sign"); a station
// says its name; all keep the role of a list row. What the eye sees stays.
TEST_F(StationViewTest, EachKindOfRowSaysWhatItIsWithoutItsMarker)
{
    const struct {
        int row;
        QString shown, name, description;
    } cases[] = {
        {0, kBullet + "Portal", "Portal", "veza"},
        {2, kHeading + QString::fromUtf8("Kavora uživo"), QString::fromUtf8("Kavora uživo"), "naslov"},
        {3, "Kavora Pop", "Kavora Pop", ""},
        {6, QString(QChar(0x2022)) + "Vijesti", "Vijesti", "veza"},
    };
    const QAccessible::Role stationRole = SpokenRow(*radio->Lista, 3).role;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(CaptionAt(*radio->Lista, c.row), c.shown);
        const TSpoken spoken = SpokenRow(*radio->Lista, c.row);
        EXPECT_EQ(spoken.name, c.name);
        EXPECT_EQ(spoken.description, c.description);
        EXPECT_EQ(spoken.role, stationRole);
    }
}

// Only the current row is focused, and only while the list has the focus
// (Qt's own cells said so wherever the focus was, beside the focused Play),
// and it follows the keyboard.
TEST_F(StationViewTest, TheCurrentRowIsFocusedOnlyWithTheList)
{
    ASSERT_EQ(QApplication::focusWidget(), radio->Lista);
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(radio->Lista)->tableInterface();
    const auto focusedRows = [&] {
        QStringList names;
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column < table->columnCount(); ++column)
                if (QAccessibleInterface* cell = table->cellAt(row, column); cell->state().focused)
                    names << cell->text(QAccessible::Name);
        return names;
    };
    EXPECT_EQ(focusedRows(), QStringList{"Kavora Pop"});
    radio->PlayBTN->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), radio->PlayBTN);
    EXPECT_EQ(focusedRows(), QStringList{}) << "the focus is on Play";
    radio->Lista->setFocus();
    EXPECT_EQ(focusedRows(), QStringList{"Kavora Pop"});

    QTest::keyClick(radio->Lista, Qt::Key_Up);
    EXPECT_EQ(focusedRows(), QStringList{QString::fromUtf8("Kavora uživo")});
}

// WCAG's contrast ratio of two colours.
double ContrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

// Right after start, before any arrow key, the row the keyboard stands on
// has a frame that stands out against the row: 3:1 at least, as WCAG asks
// of a focus indicator (the style's own stood 1.36:1).
TEST_F(StationViewTest, TheCursorRowIsFramedVisiblyAtStart)
{
    ASSERT_EQ(QApplication::focusWidget(), radio->Lista);
    const QModelIndex current = radio->Lista->currentIndex();
    ASSERT_TRUE(current.isValid());
    ASSERT_FALSE(radio->Lista->selectionModel()->hasSelection()) << "as at start: nothing selected";
    const QImage shot = radio->Lista->viewport()->grab().toImage();
    const QRect rowRect = radio->Lista->visualRect(current).intersected(shot.rect());
    ASSERT_FALSE(rowRect.isEmpty());
    // The row's own background, right of its caption.
    const QColor background = shot.pixelColor(rowRect.right() - 3, rowRect.center().y());
    double best = 1;
    for (int x = rowRect.left(); x <= rowRect.right(); ++x)
        for (int y : {rowRect.top(), rowRect.bottom()})
            best = std::max(best, ContrastRatio(shot.pixelColor(x, y), background));
    for (int y = rowRect.top(); y <= rowRect.bottom(); ++y)
        for (int x : {rowRect.left(), rowRect.right()})
            best = std::max(best, ContrastRatio(shot.pixelColor(x, y), background));
    EXPECT_GE(best, 3.0) << "background " << background.name().toStdString();
}

// The links come first, then a heading: at start, Play, Enter and the
// desktop's Play play the first station, and open nothing.
TEST_F(StationViewTest, PlayAtStartPlaysTheFirstStationThoughLinksComeFirst)
{
    EXPECT_EQ(Current(), QStringLiteral("Kavora Pop"));
    const struct {
        const char* what;
        std::function<void(TRadio&)> press;
    } cases[] = {
        {"Enter", [](TRadio& r) { QTest::keyClick(r.Lista, Qt::Key_Return); }},
        {"keypad Enter", [](TRadio& r) { QTest::keyClick(r.Lista, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"the Play button", [](TRadio& r) { r.PlayBTN->click(); }},
        {"the desktop's Play", [](TRadio& r) { r.PlayFromDesktop(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each time as at start: the cursor on the first station, nothing selected.
        MakeCurrent(*radio->Lista, 3, false);
        fakes.player->assigned.clear();
        c.press(*radio);
        EXPECT_EQ(fakes.player->assigned, QStringList{QStringLiteral("http://127.0.0.1:9/pop")});
        EXPECT_EQ(fakes.shell->opened, QStringList{});
    }
}

class NoStationTest : public StationViewTest {
protected:
    QByteArray LocalCopy() const override
    {
        return "[INFO]\r\nVerzija=v1.1\r\n[LINKS]\r\nPortal=http://portal.example/\r\n[Kavora]\r\n\xA4 Uskoro=\r\n";
    }
    int ListedRows() const override { return 2; }
};

// With no station row at all, Play and Enter at start do nothing: they open
// no link either.
TEST_F(NoStationTest, PlayAtStartDoesNothingWithoutAStationRow)
{
    QTest::keyClick(radio->Lista, Qt::Key_Return);
    radio->PlayBTN->click();
    radio->PlayFromDesktop();
    EXPECT_EQ(fakes.player->assigned, QStringList{});
    EXPECT_EQ(fakes.shell->opened, QStringList{});
    EXPECT_FALSE(radio->DesktopPlayChoice());
}

// Typing a caption's start, spaces included, moves there, markers skipped;
// Space with no search being typed selects the row.
TEST_F(StationViewTest, TypingACaptionsStartMovesThere)
{
    const struct {
        const char* typed;
        QString reaches;
    } cases[] = {
        {"radio c", "Radio Cazin"}, // past "Radio Alfa"
        {"Radio A", "Radio Alfa"},
        {"kavora u", kHeading + QString::fromUtf8("Kavora uživo")},
        {"kavora p", "Kavora Pop"},
        {"forum", kBullet + "Forum"},
        {"vij", QString(QChar(0x2022)) + "Vijesti"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        MakeCurrent(*radio->Lista, 0);
        QTest::keyClicks(radio->Lista, QString::fromLatin1(c.typed));
        EXPECT_EQ(Current(), c.reaches);
        // A key other than a letter, digit or space ends the search.
        QTest::keyClick(radio->Lista, Qt::Key_Escape);
    }

    MakeCurrent(*radio->Lista, 3, false);
    QTest::keyClick(radio->Lista, Qt::Key_Escape);
    QTest::keyClick(radio->Lista, Qt::Key_Space);
    EXPECT_EQ(Current(), QStringLiteral("Kavora Pop"));
    EXPECT_TRUE(CurrentIsSelected(*radio->Lista)) << "Space selects";
}

} // namespace
