/*
 * Shared support for the download and start-up tests: directory files with the station names they
 * must list, a served folder, short time limits, a tiny disk and a start-up run on fakes.
 * StartRadio puts the given transfer and the fakes into one platform and hands it to StartedRadio;
 * the message boxes among them look up the station list themselves and note its length.
 */
#include "support/ListRows.h"
#include "directory/DownloadTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeView>
#include <gtest/gtest.h>
#include <sys/mount.h>

// The station lists repeat the names in these files, in file order, so a file and its list have to
// change together.
const QByteArray kOldCopy = "[INFO]\r\nVerzija=v1.1\r\nInfo=Stare vijesti\r\n"
                            "[BiH]\r\nStari Radio=http://127.0.0.1:9/stari\r\n"
                            "[SRB]\r\nDrugi Radio=http://127.0.0.1:9/drugi\r\n";
const QStringList kOldStations = {QStringLiteral("Stari Radio"), QStringLiteral("Drugi Radio")};
const QByteArray kServerFile = "[INFO]\r\nVerzija=v1.1\r\nInfo=Nove vijesti\r\n"
                               "[BiH]\r\nRadio Jedan=http://127.0.0.1:9/jedan\r\n"
                               "Radio Dva=http://127.0.0.1:9/dva?id#5|128k\r\n"
                               "[CG]\r\nRadio Tri=http://127.0.0.1:9/tri\r\n";
const QStringList kServerStations = {QStringLiteral("Radio Jedan"), QStringLiteral("Radio Dva"),
                                     QStringLiteral("Radio Tri")};

QByteArray ManyStations(int count)
{
    QByteArray file = "[INFO]\r\nVerzija=v1.1\r\nInfo=Vijesti\r\n[BiH]\r\n";
    // Captions and paths differ for each station, while the host numbers start again after 96.
    for (int i = 0; i < count; ++i)
        file += "Radio " + QByteArray::number(i) + "=http://stream" + QByteArray::number(i % 97)
            + ".example.net:8000/live" + QByteArray::number(i) + ".mp3|128k\r\n";
    return file;
}

QStringList FolderEntries(const QString& dir)
{
    // Hidden and system entries are included so that a leftover temporary file shows; sorting by
    // name lets a test compare with a fixed list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A failed ASSERT in SetUp keeps the test body from running, so tests can use `server` without
// checking it.
void TServedDirectory::SetUp()
{
    ASSERT_TRUE(root.isValid() && local.isValid());
    WriteBytes(root.filePath(QStringLiteral("lista.txt")), kServerFile);
    server = std::make_unique<THttpTestServer>(root.path());
    ASSERT_TRUE(server->Started());
    copy = local.filePath(QStringLiteral("lista.dat"));
}

void SetModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    // ReadWrite keeps the contents, where WriteOnly alone would empty the file; setFileTime needs
    // the file open.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime)) << path.toStdString();
}

QDateTime Modified(const QString& path) { return QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toUTC(); }

TTransferLimits ShortLimits()
{
    TTransferLimits limits;
    limits.connect = 500ms;
    limits.idle = 500ms;
    limits.total = 2000ms;
    limits.maxBodyBytes = 1024 * 1024;
    return limits;
}

TTinyDisk::TTinyDisk(const QString& mountPoint) : path_(QFile::encodeName(mountPoint))
{
    // The folder must exist before the mount. A failure of either leaves mounted_ false instead of
    // stopping the test, so callers ask Mounted().
    mounted_ = QDir().mkpath(mountPoint) && ::mount("tmpfs", path_.constData(), "tmpfs", 0, "size=64k") == 0;
}

TTinyDisk::~TTinyDisk()
{
    // Without this check a failed mount would lead to unmounting something this object did not
    // mount.
    if (mounted_)
        ::umount(path_.constData());
}

namespace {
// Searches all widgets by object name, since the boxes hold no pointer to the window. -1 means no
// list was found, 0 an empty one.
int CurrentListRows()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* list = qobject_cast<QAbstractItemView*>(widget); list && list->objectName() == QLatin1String("Lista"))
            return RowCount(*list);
    return -1;
}
} // namespace

void TRecordingBoxes::ShowMessage(const QString& text, TClosed closed)
{
    // Counted before `closed` is passed on, so nothing that callback does can change the number
    // noted.
    listRowsAtBox << CurrentListRows();
    TFakeMessageBoxes::ShowMessage(text, std::move(closed));
}

void TRecordingBoxes::ShowError(const QString& text, TClosed closed)
{
    listRowsAtBox << CurrentListRows();
    TFakeMessageBoxes::ShowError(text, std::move(closed));
}

int TStartedRadio::ListRows() const { return RowCount(*radio->Lista); }

QStringList TStartedRadio::ListCaptions() const
{
    QStringList captions;
    for (int i = 0; i < RowCount(*radio->Lista); ++i)
        captions << CaptionAt(*radio->Lista, i);
    return captions;
}

TStartedRadio StartRadio(std::unique_ptr<TTransfer> transfer, const QString& baseUrl, const QString& localCopy)
{
    TRadioPlatform p;
    p.MakePlayer = [](QObject* parent) -> TPlayer* { return new TFakePlayer(parent); };
    p.MakeWebPane = [](QWidget* parent) -> TWebPane* { return new TFakeWebPane(parent); };
    p.Shell = std::make_unique<TFakeShell>();
    p.Transfer = std::move(transfer);
    auto boxes = std::make_unique<TRecordingBoxes>();
    TStartedRadio startup;
    // Taken before the move below, which leaves `boxes` null; the platform owns the object from
    // then on.
    startup.boxes = boxes.get();
    p.MessageBoxes = std::move(boxes);
    p.DirectoryBaseUrl = baseUrl;
    p.LocalCopyPath = localCopy;
    // The outcome is written through a pointer to this local, so start-up must be over before the
    // return: the caller's object may lie elsewhere.
    startup.radio = StartedRadio(std::move(p), &startup.outcome);
    return startup;
}
