#pragma once
#include "directory/DirectoryRows.h"
#include "text/TextDecoding.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows of the station list: caption, address and kind, in the order
// they were added. Column 0 shows the caption, column 1 holds the address.
//
// A row is kept as the directory file's own bytes, decoded only when asked
// for (a view asks for the rows it shows): some 70 bytes a row of a usual
// directory, where a row of widget items took 640.
//
// Rows come in batches: StageRow puts one aside, CommitStaged adds all those
// put aside in one insertion, so a view lays itself out once a batch.
class TStationListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { CaptionColumn = 0, AddressColumn = 1 };
    // The row's TRowKind, as an int, in either column.
    static constexpr int KindRole = Qt::UserRole;

    // `kindDescriptions` are what a screen reader is told a row is, by
    // TRowKind (Qt::AccessibleDescriptionRole).
    explicit TStationListModel(std::array<QString, 3> kindDescriptions = {}, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // No rows; the rows to come are in `encoding`.
    void Clear(TTextEncoding encoding);
    // Room for `rows` rows in all, made at once: growing by doubling would
    // keep up to twice the room, and copy the rows each time.
    void Reserve(std::size_t rows) { rows_.reserve(rows); }
    // Puts one row aside for the next CommitStaged.
    void StageRow(const TRowBytes& row);
    // Adds the rows put aside, in one insertion; none: nothing happens.
    void CommitStaged();

    int RowCount() const { return int(rows_.size()); }
    // Row `row` (0 <= row < RowCount), decoded.
    TDirectoryRow Row(int row) const;
    TRowKind KindOf(int row) const { return TRowKind(rows_[std::size_t(row)].kind); }
    // The caption without its heading or link marker: what is spoken, and
    // what typing a caption's start looks for.
    QString SpokenCaption(int row) const;

    // The first station row (not a heading, not a link).
    std::optional<int> FirstStationRow() const;
    // The first row whose spoken caption starts with `typed` (letter case
    // ignored).
    std::optional<int> FirstRowStartingWith(const QString& typed) const;

private:
    // Where a row's bytes are: its caption, and right after it its address.
    struct TStoredRow {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t captionLength = 0;
        std::uint32_t addressLength = 0;
        std::uint8_t kind = 0;
    };

    std::string_view CaptionBytes(const TStoredRow& row) const;
    std::string_view AddressBytes(const TStoredRow& row) const;
    QString Caption(int row) const;

    const std::array<QString, 3> kindDescriptions_;
    TTextEncoding encoding_ = TTextEncoding::Windows1250;
    // The rows' bytes, in blocks that never move once written: a growing
    // single buffer would copy itself and keep up to twice its size.
    std::vector<std::string> blocks_;
    std::vector<TStoredRow> rows_;
    std::vector<TStoredRow> staged_;
};
