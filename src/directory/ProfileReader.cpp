#include "directory/ProfileReader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Bytes past 4 GiB are not read: offsets are 32 bits, and no directory file
// comes near that size.
constexpr std::size_t kMaxReadBytes = std::numeric_limits<std::uint32_t>::max();

// Entry lines of directory files run to 50-100 bytes; reserving room for one
// entry per 32 bytes saves the copies of a growing list, and the room that
// is never used is never touched.
constexpr std::size_t kBytesPerEntryGuess = 32;

// Tab, line feed, vertical tab, form feed, carriage return, Ctrl-Z and space.
constexpr std::array<bool, 256> kBlank = [] {
    std::array<bool, 256> blank{};
    for (int c = 0x09; c <= 0x0D; ++c)
        blank[c] = true;
    blank[0x1A] = true;
    blank[0x20] = true;
    return blank;
}();

bool IsBlank(char c) { return kBlank[static_cast<unsigned char>(c)]; }

// Names ignore the letter case of A-Z only; other bytes compare as they are.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

struct FoldedHash {
    std::size_t operator()(std::string_view name) const
    {
        std::size_t h = 1469598103934665603ull; // FNV-1a
        for (char c : name)
            h = (h ^ static_cast<unsigned char>(FoldCase(c))) * 1099511628211ull;
        return h;
    }
};
struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};

// The next CR or LF at or after a position. Each of the two bytes' next
// position is remembered until the reading passes it, so a file with only
// one kind of line end is not searched again for the other at every line.
class TLineEnds {
public:
    TLineEnds(std::string_view bytes, std::size_t from)
        : bytes_(bytes), nextLf_(Find('\n', from)), nextCr_(Find('\r', from))
    {}
    std::size_t From(std::size_t pos)
    {
        if (nextLf_ < pos)
            nextLf_ = Find('\n', pos);
        if (nextCr_ < pos)
            nextCr_ = Find('\r', pos);
        return std::min(nextLf_, nextCr_);
    }

private:
    std::size_t Find(char c, std::size_t pos) const
    {
        const void* hit = std::memchr(bytes_.data() + pos, c, bytes_.size() - pos);
        return hit ? std::size_t(static_cast<const char*>(hit) - bytes_.data()) : bytes_.size();
    }
    std::string_view bytes_;
    std::size_t nextLf_;
    std::size_t nextCr_;
};

} // namespace

TProfileFile TProfileFile::Open(const QString& path)
{
    TProfileFile f;
    QFile file(path);
    // Only a regular file is a directory copy: a device or a pipe planted in
    // its place would never end or never answer.
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        // Straight into the reader's own buffer: a directory file can be large.
        f.bytes_.resize(std::size_t(std::max<qint64>(file.size(), 0)));
        const qint64 got = file.read(f.bytes_.data(), qint64(f.bytes_.size()));
        f.bytes_.resize(std::size_t(std::max<qint64>(got, 0)));
        if (got >= 0 && !file.atEnd()) { // a pipe or a file that grew meanwhile
            const QByteArray rest = file.readAll();
            f.bytes_.append(rest.constData(), std::size_t(rest.size()));
        }
    }
    f.Parse();
    return f;
}

TProfileFile TProfileFile::FromBytes(std::string_view bytes)
{
    TProfileFile f;
    f.bytes_.assign(bytes);
    f.Parse();
    return f;
}

struct TProfileFile::TParseCursor {
    bool begun = false;
    std::size_t pos = 0;
    // Copies, not views: the bytes of a short file move with the reader.
    std::unordered_set<std::string, FoldedHash, FoldedEqual> seenSections;
    // False before the first header and inside a repeated section: lines
    // there belong to no section that a lookup can reach.
    bool inVisibleSection = false;
};

void TProfileFile::Parse()
{
    TParseCursor cursor;
    ParseSome(cursor, [] { return false; });
}

// One pass over the bytes; names and values are kept as stretches of them.
namespace {
// A value in matching double or single quotes is the text between them.
void DropEnclosingQuotes(std::string_view all, std::size_t& begin, std::size_t& end)
{
    if (end - begin < 2)
        return;
    const char first = all[begin];
    if ((first == '"' || first == '\'') && all[end - 1] == first) {
        ++begin;
        --end;
    }
}
} // namespace

bool TProfileFile::ParseSome(TParseCursor& cursor, const std::function<bool()>& timeUp)
{
    // At least this much a step, so that a short file is whole in one; the
    // clock is read every 256 lines after that.
    constexpr std::size_t kBytesAStep = TProfileReading::kBytesAStep;
    constexpr int kLinesBetweenClockReads = 256;
    const std::string_view all = std::string_view(bytes_).substr(0, kMaxReadBytes);
    const std::size_t size = all.size();
    auto trimmedEnd = [&](std::size_t begin, std::size_t end) {
        while (end > begin && IsBlank(all[end - 1]))
            --end;
        return end;
    };
    auto trimmedBegin = [&](std::size_t begin, std::size_t end) {
        while (begin < end && IsBlank(all[begin]))
            ++begin;
        return begin;
    };
    // A NUL ends the string it is in; it is cut last, after trimming and quotes.
    auto cutAtNul = [&](std::size_t begin, std::size_t end) {
        const void* nul = std::memchr(all.data() + begin, '\0', end - begin);
        const std::size_t stop = nul ? std::size_t(static_cast<const char*>(nul) - all.data()) : end;
        return Span{std::uint32_t(begin), std::uint32_t(stop - begin)};
    };

    if (!cursor.begun) {
        cursor.begun = true;
        entries_.reserve(size / kBytesPerEntryGuess);
        cursor.pos = all.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
    }
    std::size_t& pos = cursor.pos;
    const std::size_t stepBegin = pos;
    TLineEnds lineEnds(all, pos);

    for (int lines = 1;; ++lines) {
        if (lines % kLinesBetweenClockReads == 0 && pos - stepBegin >= kBytesAStep && timeUp())
            return false;
        // Skipping blanks also skips line ends, so blank lines vanish.
        pos = trimmedBegin(pos, size);
        if (pos == size)
            break;
        const std::size_t begin = pos;
        const std::size_t end = trimmedEnd(begin, lineEnds.From(begin));
        pos = end;
        const std::string_view line = all.substr(begin, end - begin);

        if (line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos) {
                const std::size_t nameBegin = trimmedBegin(begin + 1, begin + close);
                const Span name = cutAtNul(nameBegin, trimmedEnd(nameBegin, begin + close));
                cursor.inVisibleSection = cursor.seenSections.insert(std::string(View(name))).second;
                if (cursor.inVisibleSection)
                    sections_.push_back(Section{name, entries_.size(), 0});
                continue;
            }
        }
        if (!cursor.inVisibleSection)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const Span key = cutAtNul(begin, trimmedEnd(begin, begin + equals));
        if (key.length == 0)
            continue; // "=value": this line only, the entries after it still count
        std::size_t valueBegin = trimmedBegin(begin + equals + 1, end);
        std::size_t valueEnd = end;
        DropEnclosingQuotes(all, valueBegin, valueEnd);
        entries_.push_back(Entry{key, cutAtNul(valueBegin, valueEnd)});
        ++sections_.back().entryCount;
    }
    return true;
}

const TProfileFile::Section* TProfileFile::FindSection(std::string_view name) const
{
    for (const Section& section : sections_)
        if (SameName(View(section.name), name))
            return &section;
    return nullptr;
}

std::string TProfileFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    if (const Section* s = FindSection(section)) {
        for (std::size_t i = s->firstEntry; i < s->firstEntry + s->entryCount; ++i)
            if (SameName(View(entries_[i].key), key))
                return std::string(View(entries_[i].value));
    }
    return std::string(fallback);
}

std::vector<std::string> TProfileFile::ReadSectionValues(std::string_view section) const
{
    std::vector<std::string> values;
    const Section* s = FindSection(section);
    if (s == nullptr)
        return values;
    values.reserve(s->entryCount);
    for (std::size_t i = s->firstEntry; i < s->firstEntry + s->entryCount; ++i) {
        const std::string_view key = View(entries_[i].key);
        const std::string_view value = View(entries_[i].value);
        std::string& text = values.emplace_back();
        text.reserve(key.size() + 1 + value.size());
        text.append(key).append(1, '=').append(value);
    }
    return values;
}

TProfileFile::TEntryRange TProfileFile::SectionEntries(std::string_view section) const
{
    const Section* s = FindSection(section);
    return s == nullptr ? TEntryRange{} : TEntryRange{s->firstEntry, s->entryCount};
}

TProfileReading::TProfileReading(const QString& path) : source_(std::make_unique<QFile>(path))
{
    // As Open: only a regular file is read.
    if (!QFileInfo(path).isFile() || !source_->open(QIODevice::ReadOnly))
        source_.reset();
    else
        file_.bytes_.reserve(std::size_t(std::max<qint64>(source_->size(), 0)));
    if (!source_)
        cursor_ = std::make_unique<TProfileFile::TParseCursor>();
}

TProfileReading::~TProfileReading() = default;
TProfileReading::TProfileReading(TProfileReading&&) noexcept = default;
TProfileReading& TProfileReading::operator=(TProfileReading&&) noexcept = default;

bool TProfileReading::Continue(const std::function<bool()>& timeUp)
{
    constexpr std::size_t kChunkBytes = std::size_t(1) << 20;
    while (source_) {
        std::string& bytes = file_.bytes_;
        const std::size_t had = bytes.size();
        // Within the room made for the file's size; beyond it only for a
        // file that grew meanwhile.
        const std::size_t room = bytes.capacity() - had;
        const bool full = room == 0 && source_->atEnd();
        const std::size_t chunk = room == 0 ? kChunkBytes : std::min(kChunkBytes, room);
        qint64 got = 0;
        if (!full) {
            bytes.resize(had + chunk);
            got = source_->read(bytes.data() + had, qint64(chunk));
            bytes.resize(had + std::size_t(std::max<qint64>(got, 0)));
        }
        // The end, or a failure: what was read counts, as in Open.
        if (got <= 0 || source_->atEnd()) {
            source_.reset();
            cursor_ = std::make_unique<TProfileFile::TParseCursor>();
            break;
        }
        if (file_.bytes_.size() >= kBytesAStep * (steps_ + 1) && timeUp()) {
            ++steps_;
            return false;
        }
    }
    if (!cursor_)
        return true;
    if (!file_.ParseSome(*cursor_, timeUp))
        return false;
    cursor_.reset();
    return true;
}
