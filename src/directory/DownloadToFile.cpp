#include "directory/DownloadToFile.h"

#include "directory/FetchDirectoryFile.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool IsBlank(unsigned char byte) { return (byte >= 0x09 && byte <= 0x0D) || byte == 0x1A || byte == 0x20; }
bool EndsLine(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// Hands each block to the new file and to the section scan.
class TDirectorySink : public QIODevice {
public:
    explicit TDirectorySink(QFileDevice& file) : file_(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool HoldsSectionHeader() const { return scan_.Found(); }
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

bool SyncToDisk(QFileDevice& file)
{
    if (!file.flush())
        return false;
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace

void TSectionHeaderScan::Feed(std::string_view bytes)
{
    for (const char c : bytes) {
        if (found_)
            return;
        Step(static_cast<unsigned char>(c));
    }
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
            state_ = TState::InBracket;
        else if (!IsBlank(byte))
            state_ = TState::RestOfLine;
        break;
    case TState::InBracket:
        if (byte == ']')
            found_ = true;
        else if (EndsLine(byte))
            state_ = TState::LineStart;
        else if (byte == '\0') // a NUL ends the line's text
            state_ = TState::RestOfLine;
        break;
    case TState::RestOfLine:
        if (EndsLine(byte))
            state_ = TState::LineStart;
        break;
    }
}

bool DownloadToFile(TTransfer& transfer, const QString& url, const QString& path)
{
    // Created anew (never through a planted link) in the copy's own folder,
    // so the rename below stays on one file system.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw TLocalCopyWriteError();

    TDirectorySink sink(file);
    const TTransferOutcome outcome = transfer.Get(url, sink);
    if (sink.WriteFailed() || !file.flush() || file.error() != QFileDevice::NoError)
        throw TLocalCopyWriteError();
    if (!outcome.complete || !sink.HoldsSectionHeader())
        return false; // the new file goes, the old copy stays

    if (!SyncToDisk(file))
        throw TLocalCopyWriteError();
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw TLocalCopyWriteError();
    // rename() replaces the name itself: a link planted there is replaced,
    // its target never touched.
    std::error_code error;
    std::filesystem::rename(QFileInfo(file.fileName()).filesystemFilePath(),
                            QFileInfo(path).filesystemFilePath(), error);
    if (error)
        throw TLocalCopyWriteError();
    file.setAutoRemove(false);
    return true;
}
