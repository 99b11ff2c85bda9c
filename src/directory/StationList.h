#pragma once
#include "directory/DirectoryRows.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// One step of a list load: append the rows of the named section, or run an
// action between two sections (a region button latches itself there).
using TListLoadStep = std::variant<std::string, std::function<void()>>;

// Fills the station list from the local copy of the directory.
//
// Rows go in a batch at a time, each batch added to the list at once, and
// between batches the window's pending events run (at least every 16 ms), so
// the ticker moves and clicks are handled during a long load.
//
// A load asked for while one is running - from one of those events - takes
// the running one's place: that one stops after its batch and unwinds, and
// only then does the newer one start, from the caller of the first. Loads
// never nest, so a burst of clicks holds one reading of the file at a time.
class TStationList {
public:
    // `icons` are the row images by TRowKind.
    TStationList(QTreeWidget& list, QList<QIcon> icons, QString localCopyPath);

    // Clears the list and runs the steps in order on a fresh reading of the
    // local copy. Called during a running load, it returns at once and the
    // steps run after that load has unwound; the newest such call wins.
    void Load(std::vector<TListLoadStep> steps);

    // The running load adds no more rows, and one waiting for it is dropped.
    void Cancel();

    // The row under the list's selection, if any.
    std::optional<TDirectoryRow> SelectedRow() const;
    // The list's current row (where the keyboard is), selected or not.
    std::optional<TDirectoryRow> CurrentRow() const;

private:
    class TBatch;
    void Run(const std::vector<TListLoadStep>& steps, unsigned load);
    // False when a newer load or Cancel has ended this one.
    bool LoadDirectorySection(const TProfileFile& file, TTextEncoding encoding, std::string_view section, unsigned load);
    // Lets the window's pending events run and starts the next batch.
    bool PendingEvents(TBatch& batch, unsigned load);
    QTreeWidgetItem* MakeItem(const TDirectoryRow& row) const;

    QTreeWidget& list_;
    const QList<QIcon> icons_;
    const QString localCopyPath_;
    bool running_ = false;
    unsigned latest_ = 0; // raised by every Load and Cancel
    std::optional<std::vector<TListLoadStep>> waiting_;
};
