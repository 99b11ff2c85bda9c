#pragma once
#include "directory/Transfer.h"

#include <QString>
#include <string_view>

// Watches a directory file go by, block by block, for a section header line
// (first non-blank byte "[", a "]" later on the line), the way the profile
// reader finds sections. An HTML page or an empty body has none.
class TSectionHeaderScan {
public:
    void Feed(std::string_view bytes);
    bool Found() const { return found_; }

private:
    enum class TState { FileStart, LineStart, InBracket, RestOfLine };
    void Step(unsigned char byte);

    TState state_ = TState::FileStart;
    int bomBytesSeen_ = 0;
    bool found_ = false;
};

// Fetches url into the local copy at path. The body goes into a new file
// beside the copy, which is renamed over the copy (or over whatever link is
// planted there, never through it) only when the transfer was complete and
// the body holds a section header; otherwise the old copy stays as it was and
// the result is false. Throws TLocalCopyWriteError when the new file cannot
// be created, written or put in place.
bool DownloadToFile(TTransfer& transfer, const QString& url, const QString& path);
