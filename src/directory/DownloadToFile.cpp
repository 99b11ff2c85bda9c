#include "directory/DownloadToFile.h"

#include "directory/DirectoryRows.h"
#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

bool IsBlank(unsigned char byte) { return (byte >= 0x09 && byte <= 0x0D) || byte == 0x1A || byte == 0x20; }
bool EndsLine(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// Hands each block to the new file and to the section scan.
class TDirectorySink : public QIODevice {
public:
    explicit TDirectorySink(QFileDevice& file) : file_(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool HoldsDirectorySection() const { return scan_.Found(); }
    // A short write (a full disk) counts as failed, as an error does.
    bool WriteFailed() const { return writeFailed_; }

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 written = file_.write(data, size);
        writeFailed_ = writeFailed_ || written != size;
        if (written > 0)
            scan_.Feed(std::string_view(data, size_t(written)));
        return written;
    }
    qint64 readData(char*, qint64) override { return -1; }

private:
    QFileDevice& file_;
    TSectionHeaderScan scan_;
    bool writeFailed_ = false;
};

constexpr qint64 kReadBlock = 64 * 1024;

// The sections a directory file is made of; a body without any of them is
// not one, whatever else it holds.
constexpr std::array<std::string_view, kDirectorySections.size() + 1> kOwnSections = [] {
    std::array<std::string_view, kDirectorySections.size() + 1> names{"INFO"};
    std::copy(kDirectorySections.begin(), kDirectorySections.end(), names.begin() + 1);
    return names;
}();
constexpr std::size_t kLongestOwnSection =
    std::max_element(kOwnSections.begin(), kOwnSections.end(), [](std::string_view a, std::string_view b) {
        return a.size() < b.size();
    })->size();

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool IsOwnSection(std::string_view name)
{
    return std::any_of(kOwnSections.begin(), kOwnSections.end(), [name](std::string_view own) {
        return own.size() == name.size() && std::equal(own.begin(), own.end(), name.begin(), [](char a, char b) {
                   return FoldCase(a) == FoldCase(b);
               });
    });
}

bool FlushToDisk(QFileDevice& file) { return file.flush() && ::SyncToDisk(file.handle()); }

// A copy kept on a 304 is used as it stands, so only one of our own making
// is: a regular file, not a link, and this user's (in a shared TEMP another
// user could have put one there).
bool IsOwnRegularFile(const QFileInfo& info)
{
    return !info.isSymLink() && info.isFile() && OwnedByThisUser(info.ownerId());
}

// How far a server's clock may run ahead of ours for its Last-Modified to
// be kept. Asked with a later time, a server that answers 304 to whatever
// is "not newer" than the question would keep the list as it is until then.
constexpr qint64 kClockAllowanceSeconds = 5 * 60;

bool LiesAhead(const QDateTime& time)
{
    return time.toSecsSinceEpoch() > QDateTime::currentSecsSinceEpoch() + kClockAllowanceSeconds;
}

// The copy's modification time when it is the server's Last-Modified from an
// earlier download: the copy is our own regular file that holds a directory
// section, and its time is whole seconds, as an HTTP date always is (a copy
// that was not stamped carries its write time, with a fraction), and not
// ahead of the clock. Invalid otherwise, and the download then asks for the
// whole file.
QDateTime ServerTimeOfCopy(const QString& path)
{
    const QFileInfo info(path);
    if (!IsOwnRegularFile(info))
        return {};
    std::error_code error;
    const auto written = std::filesystem::last_write_time(info.filesystemFilePath(), error);
    if (error || (written.time_since_epoch() % std::chrono::seconds(1)).count() != 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    TSectionHeaderScan scan;
    std::array<char, kReadBlock> block;
    while (!scan.Decided()) {
        const qint64 n = file.read(block.data(), qint64(block.size()));
        if (n <= 0)
            break;
        scan.Feed(std::string_view(block.data(), std::size_t(n)));
    }
    if (!scan.Found())
        return {};
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written).time_since_epoch());
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds.count(), Qt::UTC);
    return LiesAhead(time) ? QDateTime() : time;
}

} // namespace

void TSectionHeaderScan::Feed(std::string_view bytes)
{
    for (const char c : bytes) {
        if (Decided())
            return;
        Step(static_cast<unsigned char>(c));
    }
}

bool TSectionHeaderScan::Found() const
{
    // The last line may end without a line end.
    return Decided() || (state_ == TState::InBracket && closed_ && IsOwnSection(PendingName()));
}

std::string_view TSectionHeaderScan::PendingName() const
{
    const std::uint64_t length = std::min(nameEnd_, nul_); // a NUL cuts the trimmed name
    if (length > nameStart_.size())
        return {}; // longer than any section of ours
    return std::string_view(nameStart_).substr(0, std::size_t(length));
}

void TSectionHeaderScan::Step(unsigned char byte)
{
    static constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
    if (state_ == TState::FileStart) {
        if (byte == kBom[bomBytesSeen_]) {
            if (++bomBytesSeen_ == 3)
                state_ = TState::LineStart;
            return;
        }
        // A broken mark is ordinary text at the start of the first line.
        state_ = bomBytesSeen_ > 0 ? TState::RestOfLine : TState::LineStart;
    }
    switch (state_) {
    case TState::FileStart:
    case TState::LineStart:
        if (byte == '[')
            StartHeader();
        else if (!IsBlank(byte))
            state_ = TState::RestOfLine;
        break;
    case TState::InBracket:
        if (EndsLine(byte)) {
            found_ = Found();
            state_ = TState::LineStart;
        } else {
            StepInBracket(byte);
        }
        break;
    case TState::RestOfLine:
        if (EndsLine(byte))
            state_ = TState::LineStart;
        break;
    }
}

void TSectionHeaderScan::StartHeader()
{
    state_ = TState::InBracket;
    nameStart_.clear();
    at_ = nameEnd_ = nonBlankEnd_ = 0;
    nul_ = UINT64_MAX;
    leadingBlanks_ = true;
    closed_ = false;
}

// The name runs from the first non-blank byte to the last non-blank byte
// before the line's last "]", so every "]" moves its end.
void TSectionHeaderScan::StepInBracket(unsigned char byte)
{
    const bool blank = IsBlank(byte);
    if (leadingBlanks_ && blank)
        return;
    leadingBlanks_ = false;
    if (nameStart_.size() <= kLongestOwnSection)
        nameStart_.push_back(char(byte));
    if (byte == '\0' && nul_ == UINT64_MAX)
        nul_ = at_;
    if (byte == ']') {
        closed_ = true;
        nameEnd_ = nonBlankEnd_;
    }
    ++at_;
    if (!blank)
        nonBlankEnd_ = at_;
}

bool HoldsDirectorySection(std::string_view bytes)
{
    TSectionHeaderScan scan;
    scan.Feed(bytes);
    return scan.Found();
}

namespace {

// A download under way: the new file beside the copy and what fills it.
struct TPendingDownload {
    explicit TPendingDownload(const QString& copyPath)
        : path(copyPath), file(copyPath + QStringLiteral(".XXXXXX")), sink(file)
    {}
    const QString path;
    // Created anew (never through a planted link) in the copy's own folder,
    // so the rename below stays on one file system.
    QTemporaryFile file;
    TDirectorySink sink;
};

// Puts the new file in place when the transfer brought a directory file.
// Throws TLocalCopyWriteError when it cannot be written or put in place.
bool PlaceDownload(TPendingDownload& download, const TTransferOutcome& outcome)
{
    QTemporaryFile& file = download.file;
    if (download.sink.WriteFailed() || !file.flush() || file.error() != QFileDevice::NoError)
        throw TLocalCopyWriteError();
    if (outcome.complete && outcome.notModified)
        return true; // the copy is the server's file as it stands; the new file goes
    if (!outcome.complete || !download.sink.HoldsDirectorySection())
        return false; // the new file goes, the old copy stays

    if (!FlushToDisk(file))
        throw TLocalCopyWriteError();
    // After the last write, which would move it again. Failing is harmless:
    // the next start then asks for the whole file, as it does for a copy
    // that keeps its write time.
    if (outcome.lastModified.isValid() && !LiesAhead(outcome.lastModified))
        file.setFileTime(QDateTime::fromSecsSinceEpoch(outcome.lastModified.toSecsSinceEpoch(), Qt::UTC),
                         QFileDevice::FileModificationTime);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw TLocalCopyWriteError();
    // rename() replaces the name itself: a link planted there is replaced,
    // its target never touched.
    std::error_code error;
    std::filesystem::rename(QFileInfo(file.fileName()).filesystemFilePath(),
                            QFileInfo(download.path).filesystemFilePath(), error);
    if (error)
        throw TLocalCopyWriteError();
    file.setAutoRemove(false);
    return true;
}

} // namespace

void DownloadToFile(TTransfer& transfer, const QString& url, const QString& path,
                    std::function<void(TDownloadEnd end)> done)
{
    auto download = std::make_shared<TPendingDownload>(path);
    if (!download->file.open()) {
        done(TDownloadEnd::CopyNotWritten);
        return;
    }
    TDirectorySink& sink = download->sink;
    transfer.Start(url, ServerTimeOfCopy(path), sink, [download, done](const TTransferOutcome& outcome) {
        TDownloadEnd end = TDownloadEnd::CopyNotWritten;
        try {
            end = PlaceDownload(*download, outcome) ? TDownloadEnd::Written : TDownloadEnd::Kept;
        } catch (const TLocalCopyWriteError&) {
        }
        done(end);
    });
}
