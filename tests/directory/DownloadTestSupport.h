#pragma once
#include "support/Fakes.h"
#include "Main.h"
#include "directory/NetworkTransfer.h"
#include "support/QtPrinting.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

// The names in a folder, hidden ones included.
QStringList FolderEntries(const QString& dir);

// A file's modification time, set (whole milliseconds) and read (UTC).
void SetModified(const QString& path, const QDateTime& time);
QDateTime Modified(const QString& path);

// Limits short enough for a test about what happens past them.
TTransferLimits ShortLimits();

// A tmpfs of 64 KiB at `mountPoint` (made when missing), unmounted when the
// object goes; Mounted() is false where mounting is not allowed.
class TTinyDisk {
public:
    explicit TTinyDisk(const QString& mountPoint);
    ~TTinyDisk();
    TTinyDisk(const TTinyDisk&) = delete;
    TTinyDisk& operator=(const TTinyDisk&) = delete;
    bool Mounted() const { return mounted_; }

private:
    QByteArray path_;
    bool mounted_ = false;
};
inline constexpr const char* kNoTmpfs =
    "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN): the full-disk case is not run";

// Message boxes that also note how many rows the station list held when
// each box came up (the window is not shown yet then).
class TRecordingBoxes : public TFakeMessageBoxes {
public:
    void ShowMessage(const QString& text, TClosed closed = {}) override;
    void ShowError(const QString& text, TClosed closed = {}) override;
    QList<int> listRowsAtBox;
};

// A window on a real transfer and fakes for everything else, its start-up
// run to its end.
struct TStartedRadio {
    TRecordingBoxes* boxes = nullptr; // owned by the window
    std::unique_ptr<TRadio> radio;
    TStartup::TOutcome outcome = TStartup::TOutcome::Done;
    bool Abandoned() const { return outcome == TStartup::TOutcome::Abandoned; }
    bool Terminated() const { return outcome == TStartup::TOutcome::CopyNotWritten; }
    int ListRows() const;
    QStringList ListCaptions() const;
};
TStartedRadio StartRadio(std::unique_ptr<TTransfer> transfer, const QString& baseUrl, const QString& localCopy);

// The test server serving kServerFile as lista.txt, and a folder for the
// local copy (not made yet).
class TServedDirectory : public ::testing::Test {
protected:
    void SetUp() override;

    QTemporaryDir root;  // what the server serves
    QTemporaryDir local; // where the local copy lives
    std::unique_ptr<THttpTestServer> server;
    QString copy; // local/lista.dat
};

// A local copy from an earlier start, and a newer file on the server.
extern const QByteArray kOldCopy; // two stations
extern const QStringList kOldStations;
extern const QByteArray kServerFile; // three stations
extern const QStringList kServerStations;
// A directory of `count` stations "Radio 0", "Radio 1"... under [BiH].
QByteArray ManyStations(int count);
