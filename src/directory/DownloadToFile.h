#pragma once
#include "directory/Transfer.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// The local copy could not be created, written or put in place; the program
// cannot go on without it.
class TLocalCopyWriteError : public std::runtime_error {
public:
    TLocalCopyWriteError() : std::runtime_error("Kavora Radio ne moze da spasli radio listu!") {}
};

// Watches a directory file go by, block by block, for a header line of one
// of the directory's own sections ("INFO", "LINKS", "Kavora" or a region),
// named the way the profile reader names sections: first non-blank byte
// "[", the name up to the line's last "]", blanks trimmed, cut at a NUL,
// A-Z matched without case. An HTML page, a JSON error ("["error"]") or a
// log line ("[2024-05-01 12:00:00] error") holds none.
class TSectionHeaderScan {
public:
    void Feed(std::string_view bytes);
    // Whether the bytes fed so far hold one, once they are all there.
    bool Found() const;
    // Found on a line that has ended: no more bytes can change that.
    bool Decided() const { return found_; }

private:
    enum class TState { FileStart, LineStart, InBracket, RestOfLine };
    void Step(unsigned char byte);
    void StartHeader();
    void StepInBracket(unsigned char byte);
    std::string_view PendingName() const;

    TState state_ = TState::FileStart;
    int bomBytesSeen_ = 0;
    bool found_ = false;
    // Within a header line, counted from the first non-blank byte after "[":
    std::string nameStart_;          // its first bytes, as many as the longest name and one more
    std::uint64_t at_ = 0;           // bytes seen
    std::uint64_t nameEnd_ = 0;      // where the name ends if the last "]" so far is the line's last
    std::uint64_t nonBlankEnd_ = 0;  // just past the last non-blank byte
    std::uint64_t nul_ = UINT64_MAX; // the first NUL
    bool leadingBlanks_ = true;
    bool closed_ = false; // a "]" was seen
};

// Whether the bytes hold a header line of one of the directory's sections.
bool HoldsDirectorySection(std::string_view bytes);

// How a download into the local copy ended.
enum class TDownloadEnd {
    Written,        // the copy is the server's file: replaced, or unchanged on the server (304)
    Kept,           // no directory file came: the old copy stays as it was
    CopyNotWritten, // the new file could not be created, written or put in place
};

// Fetches url into the local copy at path and returns; `done` runs once
// with how it ended (at once when not even the new file can be made). The
// body goes into a new file beside the copy, which is renamed over the copy
// (or over whatever link is planted there, never through it) only when the
// transfer was complete and the body holds a directory section; otherwise
// the old copy stays as it was.
//
// The copy keeps the server's Last-Modified as its modification time; while
// it is whole (our own regular file holding a directory section), the next
// download asks with it (If-Modified-Since), and a 304 leaves the copy
// untouched and counts as Written. A Last-Modified ahead of the local clock
// (by more than a few minutes) is not kept: the copy keeps its write time. A
// copy whose time could not be set, or lies ahead of the clock, is fetched
// whole next time.
void DownloadToFile(TTransfer& transfer, const QString& url, const QString& path,
                    std::function<void(TDownloadEnd end)> done);
