#include "directory/StationList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

namespace {

constexpr int kRowKindRole = Qt::UserRole;

} // namespace

// Where a batch ends: after 8 ms of work, so that adding the batch and the
// repaint that follows fit in the rest of a 16 ms frame. The clock is read
// every 64 rows only.
class TStationList::TBatch {
public:
    TBatch() { clock_.start(); }
    bool Full()
    {
        return ++steps_ % 64 == 0 && clock_.nsecsElapsed() >= 8'000'000;
    }
    void Restart() { clock_.restart(); }

private:
    QElapsedTimer clock_;
    unsigned steps_ = 0;
};

TStationList::TStationList(QTreeWidget& list, QList<QIcon> icons, QString localCopyPath)
    : list_(list), icons_(std::move(icons)), localCopyPath_(std::move(localCopyPath))
{
}

void TStationList::Load(std::vector<TListLoadStep> steps)
{
    waiting_ = std::move(steps);
    ++latest_;
    if (running_)
        return; // the running load sees latest_ move on after its batch and gives way

    running_ = true;
    struct TIdle {
        TStationList& self;
        ~TIdle()
        {
            self.running_ = false;
            self.waiting_.reset(); // an error ended the load: what waited for it goes too
        }
    } idle{*this};
    while (waiting_) {
        const std::vector<TListLoadStep> current = std::move(*waiting_);
        waiting_.reset();
        Run(current, latest_);
    }
}

void TStationList::Cancel()
{
    ++latest_;
    waiting_.reset();
}

void TStationList::Run(const std::vector<TListLoadStep>& steps, unsigned load)
{
    list_.clear();
    const TProfileFile file = TProfileFile::Open(localCopyPath_);
    const TTextEncoding encoding = DetectDirectoryEncoding(file.Bytes());
    for (const TListLoadStep& step : steps) {
        if (const auto* section = std::get_if<std::string>(&step)) {
            if (!LoadDirectorySection(file, encoding, *section, load))
                return;
        } else {
            std::get<std::function<void()>>(step)();
        }
    }
}

bool TStationList::PendingEvents(TBatch& batch, unsigned load)
{
    QCoreApplication::processEvents();
    batch.Restart();
    return load == latest_;
}

bool TStationList::LoadDirectorySection(const TProfileFile& file, TTextEncoding encoding, std::string_view section,
                                        unsigned load)
{
    const std::vector<std::string> entries = file.ReadSectionValues(section);
    QList<QTreeWidgetItem*> rows;
    TBatch batch;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        rows.append(MakeItem(RowFromEntry(entries[i], section, encoding)));
        if (!batch.Full() && i + 1 < entries.size())
            continue;
        // One insertion per batch: the list lays itself out and repaints
        // once for it, not once a row.
        list_.addTopLevelItems(rows);
        rows.clear();
        if (!PendingEvents(batch, load))
            return false;
    }
    return true;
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

std::optional<TDirectoryRow> TStationList::CurrentRow() const
{
    const QTreeWidgetItem* item = list_.currentItem();
    if (item == nullptr)
        return std::nullopt;
    TDirectoryRow row;
    row.caption = item->text(0);
    row.address = item->text(1);
    row.kind = TRowKind(item->data(0, kRowKindRole).toInt());
    return row;
}
