#include "directory/StationList.h"

#include <QElapsedTimer>
#include <QTreeWidget>

namespace {

constexpr int kRowKindRole = Qt::UserRole;

// A batch ends after 8 ms of work, so that adding it and the repaint that
// follows fit in the rest of a 16 ms frame. The clock is read every 64 rows
// and at each new section only, and a batch holds at least 64 rows: a short
// list is in at once however slow the machine is at that moment, with no
// frame showing only its first rows.
constexpr qint64 kBatchNs = 8'000'000;
constexpr std::size_t kRowsBetweenClockReads = 64;

} // namespace

TStationList::TStationList(QTreeWidget& list, QList<QIcon> icons, QString localCopyPath)
    : list_(list), icons_(std::move(icons)), localCopyPath_(std::move(localCopyPath))
{
    nextBatch_.setInterval(0);
    connect(&nextBatch_, &QTimer::timeout, this, &TStationList::Continue);
}

void TStationList::Load(std::vector<std::string> sections, std::function<void()> whole,
                        std::function<void(std::exception_ptr)> failed)
{
    // The running load's rows and its reading of the file go before the new
    // reading is made, so that two never coexist.
    load_.reset();
    list_.clear();
    TProfileFile file = TProfileFile::Open(localCopyPath_);
    const TTextEncoding encoding = DetectDirectoryEncoding(file.Bytes());
    std::vector<std::string> entries;
    if (!sections.empty())
        entries = file.ReadSectionValues(sections.front());
    load_.emplace(TLoad{std::move(sections), std::move(whole), std::move(failed), std::move(file), encoding, 0, std::move(entries), 0});
    nextBatch_.start();
    Continue();
}

void TStationList::Cancel() { Stop(); }

void TStationList::Continue()
{
    if (!load_)
        return;
    bool whole = false;
    try {
        whole = AddBatch(*load_);
    } catch (...) {
        // The load ends where it failed; the rows before stay.
        const std::function<void(std::exception_ptr)> failed = std::move(load_->failed);
        Stop();
        if (!failed)
            throw; // to the application's error handler
        failed(std::current_exception());
        return;
    }
    if (!whole)
        return;
    const std::function<void()> action = std::move(load_->whole);
    nextBatch_.stop();
    load_.reset();
    if (action)
        action();
    emit Loaded();
}

bool TStationList::AddBatch(TLoad& load)
{
    QElapsedTimer clock;
    clock.start();
    QList<QTreeWidgetItem*> rows;
    bool whole = false;
    try {
        for (std::size_t made = 0;;) {
            if (load.entry < load.entries.size()) {
                const std::string_view section = load.sections[load.section];
                rows.append(MakeItem(RowFromEntry(load.entries[load.entry++], section, load.encoding)));
                if (++made % kRowsBetweenClockReads == 0 && clock.nsecsElapsed() >= kBatchNs)
                    break;
                continue;
            }
            if (++load.section >= load.sections.size()) {
                whole = true;
                break;
            }
            load.entries = load.file.ReadSectionValues(load.sections[load.section]);
            load.entry = 0;
            if (made >= kRowsBetweenClockReads && clock.nsecsElapsed() >= kBatchNs)
                break;
        }
    } catch (...) {
        qDeleteAll(rows); // rows not yet in the list
        throw;
    }
    // One insertion per batch: the list lays itself out and repaints once
    // for it, not once a row.
    list_.addTopLevelItems(rows);
    return whole;
}

void TStationList::Stop()
{
    nextBatch_.stop();
    load_.reset();
}

QTreeWidgetItem* TStationList::MakeItem(const TDirectoryRow& row) const
{
    auto* item = new QTreeWidgetItem;
    item->setIcon(0, icons_.value(int(row.kind)));
    item->setText(0, row.caption);
    item->setData(0, kRowKindRole, int(row.kind));
    item->setText(1, row.address);
    return item;
}

std::optional<TDirectoryRow> TStationList::SelectedRow() const
{
    const QTreeWidgetItem* item = list_.currentItem();
    if (item == nullptr || !item->isSelected())
        return std::nullopt;
    return CurrentRow();
}

std::optional<TDirectoryRow> TStationList::CurrentRow() const { return RowAt(CurrentIndex()); }

int TStationList::CurrentIndex() const { return list_.indexOfTopLevelItem(list_.currentItem()); }

int TStationList::RowCount() const { return list_.topLevelItemCount(); }

std::optional<TDirectoryRow> TStationList::RowAt(int index) const
{
    const QTreeWidgetItem* item = index < 0 ? nullptr : list_.topLevelItem(index);
    if (item == nullptr)
        return std::nullopt;
    TDirectoryRow row;
    row.caption = item->text(0);
    row.address = item->text(1);
    row.kind = TRowKind(item->data(0, kRowKindRole).toInt());
    return row;
}
