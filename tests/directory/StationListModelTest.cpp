// The station list's model and its loader without any window: what the
// model tells a view (QSignalSpy), what it answers for each role, and the
// reading of the local copy in steps.
#include "directory/ProfileReader.h"
#include "directory/StationList.h"
#include "directory/StationListModel.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr auto k1250 = TTextEncoding::Windows1250;
constexpr auto kUtf8 = TTextEncoding::Utf8;

TRowBytes Bytes(std::string caption, std::string address, TRowKind kind)
{
    return TRowBytes{std::move(caption), std::move(address), kind};
}

// Rows given to the model in two batches: each batch one insertion, at the
// end, of its rows; a commit with nothing staged tells nothing.
TEST(StationListModel, TellsAViewOfEachBatchOnce)
{
    TStationListModel model;
    // The spies are attached before the first Clear(), so the reset it causes is counted as well.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.Clear(k1250);
    EXPECT_EQ(reset.count(), 1);
    // These three rows form the first batch and become rows 0 to 2. The row staged after the first
    // commit is a batch of its own and becomes row 3.
    for (int i = 0; i < 3; ++i)
        model.StageRow(Bytes("Radio " + std::to_string(i), "http://a/" + std::to_string(i), TRowKind::Station));
    EXPECT_EQ(model.rowCount(), 0) << "staged rows are not rows yet";
    model.CommitStaged();
    model.StageRow(Bytes("Radio 3", "http://a/3", TRowKind::Station));
    model.CommitStaged();
    // Nothing has been staged since the last commit. The count of two below holds only if this
    // call sends no insertion.
    model.CommitStaged();
    ASSERT_EQ(inserted.count(), 2);
    // rowsInserted carries the parent, the first row and the last row, so arguments 1 and 2 are an
    // inclusive range: 0 to 2 for the three rows, then 3 to 3 for the single one.
    EXPECT_EQ(inserted[0].at(1).toInt(), 0);
    EXPECT_EQ(inserted[0].at(2).toInt(), 2);
    EXPECT_EQ(inserted[1].at(1).toInt(), 3);
    EXPECT_EQ(inserted[1].at(2).toInt(), 3);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 2);
    // Here the parent is a real row. A table model has to answer 0 for it, or a tree view would
    // look for rows beneath it.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0) << "rows have no children";

    // Clearing a filled model has to send a reset and drop the four rows, not only prepare an
    // empty model.
    model.Clear(k1250);
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);
}

// Each role of each kind of row, from the file's bytes in either encoding.
TEST(StationListModel, AnswersEachRoleFromTheRowsBytes)
{
    const QString bullet = QString(QChar(0x2022)) + ' ';
    // Each case gives the raw bytes and the four texts expected from them. The caption column
    // keeps a row's marker, while the spoken text drops the marker and the spaces after it for
    // links and headings. "\x8A" and "aban" are separate literals because a hex escape takes in
    // every hex digit that follows, and "a" and "b" are hex digits. In Windows-1250 the byte 0x8A
    // is Š, 0x95 the bullet and 0xA4 the currency sign.
    const struct {
        const char* what;
        TTextEncoding encoding;
        TRowBytes row;
        QString caption, address, spoken, description;
    } cases[] = {
        {"a station in Windows-1250", k1250,
         Bytes("Radio \x8A"
               "aban",
               "http://a/?id=1", TRowKind::Station),
         QString::fromUtf8("Radio Šaban"), "http://a/?id=1", QString::fromUtf8("Radio Šaban"), ""},
        {"a link of LINKS", k1250, Bytes("\x95 Portal", "http://portal/", TRowKind::Link), bullet + "Portal",
         "http://portal/", "Portal", "veza"},
        {"a heading in UTF-8", kUtf8, Bytes("\xC2\xA4  Kavora u\xC5\xBEivo", "", TRowKind::Heading),
         QString::fromUtf8("¤  Kavora uživo"), "", QString::fromUtf8("Kavora uživo"), "naslov"},
        {"a link marked by its first byte", k1250, Bytes("\x95Web", "http://w/", TRowKind::Link),
         QString(QChar(0x2022)) + "Web", "http://w/", "Web", "veza"},
        {"a station's marker-like start is its own", k1250, Bytes("* Radio", "http://r/", TRowKind::Station), "* Radio",
         "http://r/", "* Radio", ""},
        {"an empty caption", k1250, Bytes("", "http://e/", TRowKind::Station), "", "http://e/", "", ""},
        {"a heading that is only its marker", k1250, Bytes("\xA4", "", TRowKind::Heading), QString(QChar(0x00A4)), "",
         "", "naslov"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The three strings are the spoken descriptions by kind of row. As the cases show, a
        // station gets the first, which is empty, a heading the second and a link the third.
        TStationListModel model({QString(), QStringLiteral("naslov"), QStringLiteral("veza")});
        // The encoding is handed over with Clear(), before any row is staged, so each case decodes
        // its bytes by its own encoding.
        model.Clear(c.encoding);
        model.StageRow(c.row);
        model.CommitStaged();
        const QModelIndex caption = model.index(0, TStationListModel::CaptionColumn);
        const QModelIndex address = model.index(0, TStationListModel::AddressColumn);
        EXPECT_EQ(caption.data(), QVariant(c.caption));
        EXPECT_EQ(address.data(), QVariant(c.address));
        EXPECT_EQ(caption.data(TStationListModel::KindRole).toInt(), int(c.row.kind));
        // The accessible text is what a screen reader says. For a heading that is only its marker
        // nothing remains, so it is empty although the caption is not.
        EXPECT_EQ(caption.data(Qt::AccessibleTextRole).toString(), c.spoken);
        EXPECT_EQ(caption.data(Qt::AccessibleDescriptionRole).toString(), c.description);
        EXPECT_TRUE(caption.flags() & Qt::ItemIsSelectable);
        EXPECT_TRUE(caption.flags() & Qt::ItemNeverHasChildren);
        // Row() has to agree with what the roles answer, since callers may take a row by either
        // way.
        const TDirectoryRow row = model.Row(0);
        EXPECT_EQ(row.caption, c.caption);
        EXPECT_EQ(row.address, c.address);
        EXPECT_EQ(row.kind, c.row.kind);
        // The model holds one row, so index(1, 0) is outside it and its data must be an invalid
        // QVariant rather than an empty text.
        EXPECT_FALSE(model.index(1, 0).data().isValid()) << "no row past the last";
    }
}

// Rows longer than a block of the model's storage, between short ones, stay
// whole, and each keeps its own bytes.
TEST(StationListModel, KeepsLongRowsWholeBesideShortOnes)
{
    TStationListModel model;
    model.Clear(k1250);
    const std::string longAddress = "http://a/" + std::string(3 << 20, 'x');
    model.StageRow(Bytes("Kratki", "http://k/", TRowKind::Station));
    model.StageRow(Bytes("Dugi", longAddress, TRowKind::Station));
    // The many short rows after the long one have to go on in further storage without touching the
    // bytes of the rows before them. All of them are staged before the single commit.
    for (int i = 0; i < 50000; ++i)
        model.StageRow(Bytes("Radio " + std::to_string(i), "http://r/" + std::to_string(i), TRowKind::Station));
    model.CommitStaged();
    // Two rows and 50,000 more make 50,002, so the last row is 50001 and carries the number 49999.
    // The count is asserted first because the rows are then read by number.
    ASSERT_EQ(model.RowCount(), 50002);
    EXPECT_EQ(model.Row(0).address, QStringLiteral("http://k/"));
    EXPECT_EQ(model.Row(1).address, QString::fromStdString(longAddress));
    EXPECT_EQ(model.Row(50001).caption, QStringLiteral("Radio 49999"));
    EXPECT_EQ(model.Row(50001).address, QStringLiteral("http://r/49999"));
}

// Where Play goes at start (the first station row), and where typing a
// caption's start goes (markers and letter case ignored).
TEST(StationListModel, FindsTheFirstStationAndTheFirstCaptionTyped)
{
    TStationListModel model;
    model.Clear(k1250);
    // The rows are numbered 0 to 4 in this order: a link, a heading, then three stations. Both the
    // first station and the typed cases below depend on these numbers.
    for (const TRowBytes& row :
         {Bytes("\x95 Portal", "http://p/", TRowKind::Link), Bytes("\xA4 Kavora u\x9Eivo", "", TRowKind::Heading),
          Bytes("Radio Alfa", "http://a/", TRowKind::Station), Bytes("Radio Cazin", "http://c/", TRowKind::Station),
          Bytes("\x8A"
                "aban",
                "http://s/", TRowKind::Station)})
        model.StageRow(row);
    model.CommitStaged();
    EXPECT_EQ(model.FirstStationRow(), 2);

    // The lowest matching row wins: "RADIO" fits rows 2 and 3 and gives 2, while "radio c" passes
    // over Radio Alfa and gives 3. "portal" finds row 0 although its caption starts with a bullet,
    // and "ša" finds the capital Š of row 4. Empty text matches no row, although every caption
    // starts with it.
    const struct {
        QString typed;
        std::optional<int> row;
    } cases[] = {
        {"radio c", 3},
        {"RADIO", 2},
        {"Radio ", 2},
        {"portal", 0},
        {"kavora u", 1},
        {QString::fromUtf8("kavora už"), 1},
        {QString::fromUtf8("ša"), 4},
        {"radio b", std::nullopt},
        {"", std::nullopt},
        {"\xA4", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(model.FirstRowStartingWith(c.typed), c.row);
    }

    // With only a link and a heading there is no station to find, so the answer is nullopt and not
    // row 0.
    TStationListModel noStation;
    noStation.Clear(k1250);
    noStation.StageRow(Bytes("\x95 Portal", "http://p/", TRowKind::Link));
    noStation.StageRow(Bytes("\xA4 Naslov", "", TRowKind::Heading));
    noStation.CommitStaged();
    EXPECT_EQ(noStation.FirstStationRow(), std::nullopt);
    // This model was never cleared or filled, and it must still answer.
    TStationListModel empty;
    EXPECT_EQ(empty.FirstStationRow(), std::nullopt);
}

// A reading in steps, however small the steps, gives what one reading
// gives: the same sections, entries and values.
TEST(ProfileReading, InStepsReadsAsOpenDoes)
{
    // Built to need many steps. The 300,000 stations take 18 bytes each plus their number twice,
    // about 8.8 million bytes in all.
    std::string large = "[INFO]\r\nVerzija=v1.1\r\n[LINKS]\r\nPortal=http://p/\r\n[BiH]\r\n";
    for (int i = 0; i < 300000; ++i)
        large += "Radio " + std::to_string(i) + "=http://r/" + std::to_string(i) + "\r\n";
    // The tail gathers the awkward forms: a section name seen before in other letter case, a note
    // line, spaces and quotes around a value, an entry with no key, and lines that end in LF
    // alone.
    large += "[links]\r\nDruga=http://d/\r\n[SRB]\r\n; note\r\n  Radio SRB = \"http://s/\" \r\n=x\r\n[CG]\nA=1\n";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a file of many steps, a repeated section among them", large},
        {"a short file", "[INFO]\nInfo=x\n[BiH]\nRadio=http://a/\n"},
        {"an empty file", ""},
        {"a byte order mark", "\xEF\xBB\xBF[BiH]\r\nA=1\r\n"},
    };
    // No case contains the section OSTALI, so it checks that both readings also agree about a
    // section that is absent.
    const std::vector<std::string> sections = {"INFO", "LINKS", "BiH", "SRB", "CG", "OSTALI"};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("lista.dat"));
        WriteBytes(path, QByteArray::fromStdString(c.bytes));
        // The file read in one go is the yardstick. The test asks only that both ways agree, so a
        // change in the parsing rules that affects both alike does not fail here.
        const TProfileFile whole = TProfileFile::Open(path);
        TProfileReading reading(path);
        // Continue() answers true once the reading is complete, and that last call does not run
        // the loop's body. Starting from 1 makes the count equal the number of calls.
        int steps = 1;
        while (!reading.Continue([] { return true; })) // time is always up
            ++steps;
        const TProfileFile& stepped = reading.File();
        EXPECT_EQ(stepped.Bytes(), whole.Bytes());
        for (const std::string& section : sections) {
            SCOPED_TRACE(section);
            const std::vector<std::string> values = whole.ReadSectionValues(section);
            EXPECT_EQ(stepped.ReadSectionValues(section), values);
            // A section's entries are numbered without gaps from range.first, and EntryAt() takes
            // that number rather than a position within the section.
            const TProfileFile::TEntryRange range = stepped.SectionEntries(section);
            // An assertion and not an expectation, because the loop below uses the same number to
            // index values.
            ASSERT_EQ(range.count, values.size());
            for (std::size_t i = 0; i < range.count; ++i) {
                const TProfileFile::TEntryView entry = stepped.EntryAt(range.first + i);
                ASSERT_EQ(std::string(entry.key) + "=" + std::string(entry.value), values[i]);
            }
        }
        // Since each call has to stop after its step, more than two steps' worth of bytes needs at
        // least three calls.
        if (c.bytes.size() > 2 * TProfileReading::kBytesAStep)
            EXPECT_GT(steps, 2) << "a long file is read in steps";
        else
            EXPECT_EQ(steps, 1) << "a short file is whole in one step";
    }
    // A file that does not exist is complete at the first call and reads as an empty one, so the
    // caller needs no separate case for it.
    TProfileReading missing(dir.filePath(QStringLiteral("none.dat")));
    EXPECT_TRUE(missing.Continue([] { return true; }));
    EXPECT_TRUE(missing.File().Bytes().empty());
}

// The loader without a window: at the end of a load the first station row
// is the current one, where there is none; a current row chosen stays.
TEST(StationListLoader, MakesTheFirstStationCurrentWhereThereIsNone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.dat"));
    // Loading all three sections gives four rows: the link Portal is 0, the heading 1, Kavora Pop
    // 2 and Radio Alfa 3. The first station is therefore row 2.
    WriteBytes(path,
               "[LINKS]\r\nPortal=http://p/\r\n[Kavora]\r\n\xA4 Kavora=\r\nKavora Pop=http://pop/\r\n"
               "[BiH]\r\nRadio Alfa=http://a/\r\n");
    TStationListModel model;
    QItemSelectionModel selection(&model);
    // The loader works on the model and selection given to it. It is declared after them, so it is
    // destroyed before them.
    TStationList loader(model, selection, path);
    QSignalSpy loaded(&loader, &TStationList::Loaded);
    QSignalSpy current(&selection, &QItemSelectionModel::currentChanged);

    loader.Load({"LINKS", "Kavora", "BiH"});
    // No event loop runs between Load() and this line, so a list as short as this one is complete
    // when Load() returns.
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(selection.currentIndex().row(), 2);
    EXPECT_FALSE(selection.hasSelection()) << "current, not selected";
    // CurrentRow() and SelectedRow() differ here: a station made current by the loader is offered
    // as the current row but does not count as the listener's choice.
    EXPECT_FALSE(loader.SelectedRow());
    ASSERT_TRUE(loader.CurrentRow());
    EXPECT_EQ(loader.CurrentRow()->caption, QStringLiteral("Kavora Pop"));
    EXPECT_EQ(loader.CurrentRow()->address, QStringLiteral("http://pop/"));

    // This does what a click in a view does: the row becomes current and selected at once.
    selection.setCurrentIndex(model.index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(loader.SelectedRow());
    EXPECT_EQ(loader.SelectedRow()->caption, QStringLiteral("Radio Alfa"));

    // A region's list: the cleared list's current row goes, the first station comes.
    loader.Load({"LINKS", "BiH"});
    ASSERT_EQ(loaded.count(), 2);
    // Portal is row 0 and Radio Alfa row 1 in the shorter list. The earlier selection is gone even
    // though the same station is listed again.
    EXPECT_EQ(selection.currentIndex().row(), 1);
    EXPECT_FALSE(loader.SelectedRow());

    // No station in the list: no current row.
    loader.Load({"LINKS"});
    ASSERT_EQ(loaded.count(), 3);
    // The link is left without becoming current, so a list without stations has no current row at
    // all.
    EXPECT_FALSE(selection.currentIndex().isValid());
    EXPECT_FALSE(loader.CurrentRow());
}

} // namespace
