#include "directory/StationList.h"

#include <QElapsedTimer>
#include <QItemSelectionModel>

namespace {

// A batch ends after 8 ms of work, so that adding it and the repaint that
// follows fit in the rest of a 16 ms frame. The clock is read every 64 rows
// and at each new section only, and a batch holds at least 64 rows: a short
// list is in at once however slow the machine is at that moment, with no
// frame showing only its first rows.
constexpr qint64 kBatchNs = 8'000'000;
constexpr std::size_t kRowsBetweenClockReads = 64;

} // namespace

TStationList::TStationList(TStationListModel& rows, QItemSelectionModel& selection, QString localCopyPath)
    : rows_(rows), selection_(selection), localCopyPath_(std::move(localCopyPath))
{
    nextBatch_.setInterval(0);
    connect(&nextBatch_, &QTimer::timeout, this, &TStationList::Continue);
}

void TStationList::Load(std::vector<std::string> sections, std::function<void()> whole,
                        std::function<void(std::exception_ptr)> failed)
{
    // The running load's rows and its reading of the file go before the new
    // reading begins, so that two never coexist.
    load_.reset();
    rows_.Clear(TTextEncoding::Windows1250);
    load_.emplace(TLoad{std::move(sections),
                        std::move(whole),
                        std::move(failed),
                        TProfileReading(localCopyPath_),
                        false,
                        TTextEncoding::Windows1250,
                        0,
                        {},
                        0,
                        {}});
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
    MakeFirstStationCurrent();
    if (action)
        action();
    emit Loaded();
}

bool TStationList::AddBatch(TLoad& load)
{
    QElapsedTimer clock;
    clock.start();
    if (!load.read) {
        // A file of a million entries takes 50-100 ms to read and parse:
        // in steps too, the window answering between them.
        if (!load.reading.Continue([&] { return clock.nsecsElapsed() >= kBatchNs; }))
            return false;
        load.read = true;
        const TProfileFile& file = load.reading.File();
        load.encoding = DetectDirectoryEncoding(file.Bytes());
        rows_.Clear(load.encoding);
        std::size_t total = 0;
        for (const std::string& section : load.sections)
            total += file.SectionEntries(section).count;
        rows_.Reserve(total);
        if (!load.sections.empty())
            load.entries = file.SectionEntries(load.sections.front());
        // The rows' own time: a short list is whole in the step its file is
        // read in, however long the reading took.
        clock.restart();
    }
    const TProfileFile& file = load.reading.File();
    bool whole = false;
    try {
        for (std::size_t made = 0;;) {
            if (load.entry < load.entries.count) {
                const std::string_view section = load.sections[load.section];
                const TProfileFile::TEntryView entry = file.EntryAt(load.entries.first + load.entry++);
                ReadRowBytes(entry.key, entry.value, section, load.encoding, load.row);
                rows_.StageRow(load.row);
                if (++made % kRowsBetweenClockReads == 0 && clock.nsecsElapsed() >= kBatchNs)
                    break;
                continue;
            }
            if (++load.section >= load.sections.size()) {
                whole = true;
                break;
            }
            load.entries = file.SectionEntries(load.sections[load.section]);
            load.entry = 0;
            if (made >= kRowsBetweenClockReads && clock.nsecsElapsed() >= kBatchNs)
                break;
        }
    } catch (...) {
        rows_.CommitStaged(); // the rows made before stay
        throw;
    }
    // One insertion per batch: the list lays itself out and repaints once
    // for it, not once a row.
    rows_.CommitStaged();
    return whole;
}

void TStationList::Stop()
{
    nextBatch_.stop();
    load_.reset();
}

void TStationList::MakeFirstStationCurrent()
{
    if (selection_.currentIndex().isValid())
        return;
    if (const std::optional<int> station = rows_.FirstStationRow())
        selection_.setCurrentIndex(rows_.index(*station, TStationListModel::CaptionColumn),
                                   QItemSelectionModel::NoUpdate);
}

std::optional<TDirectoryRow> TStationList::SelectedRow() const
{
    const QModelIndex current = selection_.currentIndex();
    if (!current.isValid() || !selection_.isRowSelected(current.row()))
        return std::nullopt;
    return CurrentRow();
}

std::optional<TDirectoryRow> TStationList::CurrentRow() const { return RowAt(CurrentIndex()); }

int TStationList::CurrentIndex() const
{
    const QModelIndex current = selection_.currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TStationList::RowCount() const { return rows_.RowCount(); }

std::optional<TDirectoryRow> TStationList::RowAt(int index) const
{
    if (index < 0 || index >= rows_.RowCount())
        return std::nullopt;
    return rows_.Row(index);
}
