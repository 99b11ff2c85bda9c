#pragma once
#include "directory/DirectoryRows.h"
#include "directory/ProfileReader.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Fills the station list from the local copy of the directory.
//
// A load reads the copy once and adds its rows a batch at a time, each batch
// added to the list at once: the first batch before Load returns, each
// further one on its own turn of the event loop (a zero-interval timer). So
// the ticker moves and clicks are handled during a long load, at least every
// 16 ms or so, and a short list is whole as soon as it is asked for.
//
// One load runs at a time. A load asked for while one runs - from one of
// those clicks - replaces it: its rows and its reading of the file go, and
// what it was to do when whole is never done.
class TStationList : public QObject {
    Q_OBJECT
public:
    // `icons` are the row images by TRowKind.
    TStationList(QTreeWidget& list, QList<QIcon> icons, QString localCopyPath);

    // Clears the list and appends the rows of `sections`, in order, from a
    // fresh reading of the local copy; `whole` runs once the last row is in
    // (a region button latches itself there), then Loaded is sent. An error
    // in a later batch ends the load there and goes to `failed`, or, without
    // one, to the application's error handler; one in the first batch is
    // thrown from Load.
    void Load(std::vector<std::string> sections, std::function<void()> whole = {},
              std::function<void(std::exception_ptr error)> failed = {});

    // The running load adds no more rows.
    void Cancel();

    // The row under the list's selection, if any.
    std::optional<TDirectoryRow> SelectedRow() const;
    // The list's current row (where the keyboard is), selected or not.
    std::optional<TDirectoryRow> CurrentRow() const;
    // Its index in the list; -1: none.
    int CurrentIndex() const;
    // The row at `index`; none past the end.
    std::optional<TDirectoryRow> RowAt(int index) const;
    int RowCount() const;

signals:
    // The list holds every row of the latest load.
    void Loaded();

private:
    // The one load running: the reading of the file and how far it got.
    struct TLoad {
        std::vector<std::string> sections;
        std::function<void()> whole;
        std::function<void(std::exception_ptr)> failed;
        TProfileFile file;
        TTextEncoding encoding;
        std::size_t section = 0;          // the section being added
        std::vector<std::string> entries; // its entries
        std::size_t entry = 0;            // the next one to add
    };

    // Adds one batch; true when the load is whole.
    bool AddBatch(TLoad& load);
    void Continue();
    void Stop();
    QTreeWidgetItem* MakeItem(const TDirectoryRow& row) const;

    QTreeWidget& list_;
    const QList<QIcon> icons_;
    const QString localCopyPath_;
    std::optional<TLoad> load_; // none: idle
    QTimer nextBatch_;
};
