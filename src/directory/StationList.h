#pragma once
#include "directory/DirectoryRows.h"
#include "directory/ProfileReader.h"
#include "directory/StationListModel.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QItemSelectionModel;

// Fills the station list's model from the local copy of the directory, and
// reads the rows under the list's selection and cursor.
//
// A load reads the copy once, in steps, and adds its rows a batch at a time,
// each batch added to the model at once: the first step before Load returns,
// each further one on its own turn of the event loop (a zero-interval timer).
// So the ticker moves and clicks are handled during a long load, at least
// every 16 ms or so, and a short list from a short file (under 4 MiB) is
// whole as soon as it is asked for.
//
// One load runs at a time. A load asked for while one runs - from one of
// those clicks - replaces it: its rows and its reading of the file go, and
// what it was to do when whole is never done.
class TStationList : public QObject {
    Q_OBJECT
public:
    // `selection` is the list's, over `rows`.
    TStationList(TStationListModel& rows, QItemSelectionModel& selection, QString localCopyPath);

    // Clears the list and appends the rows of `sections`, in order, from a
    // fresh reading of the local copy. Once the last row is in, the first
    // station row becomes the list's current row where it has none (Play
    // and Enter then play a station, though the links come first), `whole`
    // runs (a region button latches itself there), then Loaded is sent. An
    // error ends the load there and goes to `failed`, or, without one, to
    // the application's error handler.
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
        TProfileReading reading; // the local copy, read and parsed in steps
        bool read = false;       // reading is whole: the rows are being made
        TTextEncoding encoding = TTextEncoding::Windows1250;
        std::size_t section = 0;           // the section being added
        TProfileFile::TEntryRange entries; // its entries in the file
        std::size_t entry = 0;             // the next one to add, within them
        TRowBytes row;                     // the row being made (its buffers reused)
    };

    // Adds one batch; true when the load is whole.
    bool AddBatch(TLoad& load);
    void Continue();
    void Stop();
    void MakeFirstStationCurrent();

    TStationListModel& rows_;
    QItemSelectionModel& selection_;
    const QString localCopyPath_;
    std::optional<TLoad> load_; // none: idle
    QTimer nextBatch_;
};
