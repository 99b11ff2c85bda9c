/*
 * Stores each row's bytes in large blocks and a small record of where they lie, and answers the
 * views from these. A row becomes visible in two steps: StageRow copies its bytes and sets the
 * record aside, and CommitStaged moves the records set aside into the visible rows. Clear fixes
 * the encoding with which every later read decodes the bytes, so it must come before the rows of a
 * new file.
 */
#include "directory/StationListModel.h"

#include <algorithm>

namespace {

// A block holds the bytes of many rows (some 20 000 of a usual directory);
// a row longer than that gets a block of its own.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

// The caption with its first character, the marker, and the blanks after
// it taken off.
QString WithoutMarker(const QString& caption)
{
    // For "# Rock" the scan starts at 1, passes the blank and returns "Rock"; a caption of a
    // marker and blanks alone gives an empty string.
    qsizetype from = caption.isEmpty() ? 0 : 1;
    while (from < caption.size() && caption.at(from).isSpace())
        ++from;
    return caption.mid(from);
}

} // namespace

TStationListModel::TStationListModel(std::array<QString, 3> kindDescriptions, QObject* parent)
    : QAbstractTableModel(parent), kindDescriptions_(std::move(kindDescriptions))
{}

// The table is flat: a valid parent is a row, and rows have no children.
int TStationListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int TStationListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TStationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == CaptionColumn)
            return Caption(row);
        return DecodeText(AddressBytes(rows_[std::size_t(row)]), encoding_);
    case KindRole:
        return int(KindOf(row));
    case Qt::AccessibleTextRole:
        return index.column() == CaptionColumn ? SpokenCaption(row) : QVariant();
    case Qt::AccessibleDescriptionRole:
        // The kind's number is the index into the three descriptions, so it must stay within 0 to
        // 2.
        return kindDescriptions_[std::size_t(KindOf(row))];
    default:
        return {};
    }
}

Qt::ItemFlags TStationListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void TStationListModel::Clear(TTextEncoding encoding)
{
    beginResetModel();
    // Swapped out, not cleared: the memory goes back, not only the rows.
    std::vector<std::string>().swap(blocks_);
    std::vector<TStoredRow>().swap(rows_);
    // Staged records go with the blocks, since their block numbers would otherwise point at bytes
    // that are gone.
    std::vector<TStoredRow>().swap(staged_);
    encoding_ = encoding;
    endResetModel();
}

void TStationListModel::StageRow(const TRowBytes& row)
{
    const std::size_t length = row.caption.size() + row.address.size();
    // A row is never split: with 76 bytes left, a 100-byte row opens a new block. As it fits the
    // reserved capacity, the append below does not reallocate.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < length) {
        blocks_.emplace_back().reserve(std::max(kBlockBytes, length));
    }
    std::string& block = blocks_.back();
    TStoredRow stored;
    // A block number and an offset stay right when the vector of blocks grows and moves its
    // strings; a pointer might not.
    stored.block = std::uint32_t(blocks_.size() - 1);
    stored.offset = std::uint32_t(block.size());
    stored.captionLength = std::uint32_t(row.caption.size());
    stored.addressLength = std::uint32_t(row.address.size());
    stored.kind = std::uint8_t(row.kind);
    block.append(row.caption).append(row.address);
    staged_.push_back(stored);
}

void TStationListModel::CommitStaged()
{
    if (staged_.empty())
        return;
    const int first = RowCount();
    // The last row is inclusive: 64 staged rows after 128 present ones are announced as 128 to
    // 191.
    beginInsertRows({}, first, first + int(staged_.size()) - 1);
    rows_.insert(rows_.end(), staged_.begin(), staged_.end());
    staged_.clear();
    endInsertRows();
}

// The row number is not checked here; the caller keeps it in range.
TDirectoryRow TStationListModel::Row(int row) const
{
    const TStoredRow& stored = rows_[std::size_t(row)];
    TDirectoryRow result;
    result.captionBytes = std::string(CaptionBytes(stored));
    result.caption = CaptionForDisplay(result.captionBytes, encoding_);
    result.address = DecodeText(AddressBytes(stored), encoding_);
    result.kind = TRowKind(stored.kind);
    return result;
}

QString TStationListModel::SpokenCaption(int row) const
{
    const QString caption = Caption(row);
    return KindOf(row) == TRowKind::Station ? caption : WithoutMarker(caption);
}

std::optional<int> TStationListModel::FirstStationRow() const
{
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [](const TStoredRow& row) { return TRowKind(row.kind) == TRowKind::Station; });
    if (found == rows_.end())
        return std::nullopt;
    return int(found - rows_.begin());
}

std::optional<int> TStationListModel::FirstRowStartingWith(const QString& typed) const
{
    if (typed.isEmpty())
        return std::nullopt;
    // Only a caption's start is decoded: a marker, the blanks after it and
    // the typed characters take no more than this many bytes.
    const std::size_t enough = 4 * std::size_t(typed.size() + 8);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TStoredRow& row = rows_[i];
        // Three typed characters give a cut at 44 bytes; a shorter caption is taken whole.
        const QString start = DecodeText(CaptionBytes(row).substr(0, enough), encoding_);
        const QString spoken = TRowKind(row.kind) == TRowKind::Station ? start : WithoutMarker(start);
        if (spoken.startsWith(typed, Qt::CaseInsensitive))
            return int(i);
    }
    return std::nullopt;
}

std::string_view TStationListModel::CaptionBytes(const TStoredRow& row) const
{
    // The view is made before substr, which on the string itself would return a temporary copy and
    // leave the result dangling.
    return std::string_view(blocks_[row.block]).substr(row.offset, row.captionLength);
}

std::string_view TStationListModel::AddressBytes(const TStoredRow& row) const
{
    // With offset 200 and a caption of 30 bytes, the address starts at 230.
    return std::string_view(blocks_[row.block]).substr(row.offset + row.captionLength, row.addressLength);
}

QString TStationListModel::Caption(int row) const
{
    return CaptionForDisplay(CaptionBytes(rows_[std::size_t(row)]), encoding_);
}
