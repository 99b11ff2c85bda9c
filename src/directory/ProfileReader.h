#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A profile (INI) file read the way directory files have always been read:
// see docs/profile-format.md. Text is single-byte: names and values are the
// file's own bytes. The file is read once when the reader is opened; every
// lookup then works on that one reading.
class TProfileFile {
public:
    // A missing or unreadable file reads as an empty one.
    static TProfileFile Open(const QString& path);
    static TProfileFile FromBytes(std::string_view bytes);

    // The first key of that name in the first section of that name (A-Z
    // compared without letter case); `fallback` when either is missing.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback = {}) const;

    // Every entry of the section as "key=value", in file order, copies included.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;

    // The same entries one at a time, as their name and value, without a
    // copy: a section's entries are EntryAt(first) to EntryAt(first + count - 1).
    // The views hold while the reader lives.
    struct TEntryRange {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    struct TEntryView {
        std::string_view key;
        std::string_view value;
    };
    TEntryRange SectionEntries(std::string_view section) const;
    TEntryView EntryAt(std::size_t index) const { return {View(entries_[index].key), View(entries_[index].value)}; }

    // The bytes the reader was opened on (for the encoding decision).
    const std::string& Bytes() const { return bytes_; }

private:
    friend class TProfileReading;
    struct TParseCursor; // where a parse in steps has got to

    // A stretch of bytes_. Offsets rather than views, so that moving the
    // reader (and with it a short string's inline buffer) keeps them valid;
    // 32 bits, so that a million entries take 16 MB, not 32.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Entry {
        Span key;
        Span value;
    };
    // Only the first section of each name is kept; its entries are the
    // stretch [firstEntry, firstEntry + entryCount) of entries_.
    struct Section {
        Span name;
        std::size_t firstEntry = 0;
        std::size_t entryCount = 0;
    };

    void Parse();
    // Parses on from `cursor`: true once the bytes end, false when `timeUp`
    // said so first (it is asked every few hundred lines).
    bool ParseSome(TParseCursor& cursor, const std::function<bool()>& timeUp);
    std::string_view View(Span span) const { return std::string_view(bytes_.data() + span.offset, span.length); }
    const Section* FindSection(std::string_view name) const;

    std::string bytes_;
    std::vector<Section> sections_;
    std::vector<Entry> entries_;
};

// A profile file read and parsed a step at a time, for a caller on the
// window's thread that must never stop for long (a directory of a million
// entries takes 50-100 ms to read and parse in one go). The result is that
// of TProfileFile::Open.
class TProfileReading {
public:
    explicit TProfileReading(const QString& path);
    ~TProfileReading();
    TProfileReading(TProfileReading&&) noexcept;
    TProfileReading& operator=(TProfileReading&&) noexcept;

    // Reads or parses on: true once the file is whole, false when `timeUp`
    // said so first. It is asked only once a step has read, or parsed,
    // kBytesAStep (some 90 000 entries, 3-8 ms here): a short file is whole
    // in one step, however slow the machine.
    static constexpr std::size_t kBytesAStep = std::size_t(4) << 20;
    bool Continue(const std::function<bool()>& timeUp);
    // The file; whole once Continue has returned true.
    const TProfileFile& File() const { return file_; }

private:
    std::unique_ptr<class QFile> source_;                // while reading
    std::unique_ptr<TProfileFile::TParseCursor> cursor_; // while parsing
    TProfileFile file_;
    std::size_t steps_ = 0; // the reading's steps that ended on time
};
