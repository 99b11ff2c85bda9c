#pragma once
#include "directory/Transfer.h"

#include <QString>
#include <stdexcept>
#include <string>

// The settings the directory server sends in its "INFO" section.
struct TServerSettings {
    std::string ServerVersion;
    std::string NewsText;
    std::string ServerMessage;
    std::string WindowHeightText;
    std::string WindowWidthText;
};

// The local copy could not be created, written or put in place; the program
// cannot go on without it.
class TLocalCopyWriteError : public std::runtime_error {
public:
    TLocalCopyWriteError() : std::runtime_error("Kavora Radio ne moze da spasli radio listu!") {}
};

// Fetches baseUrl + "lista.txt" into the local copy at localPath (replacing it
// only with a complete directory file) and reads the settings from the copy,
// which after a failed download is the one that was there before (none: all
// settings empty). Throws TLocalCopyWriteError when the copy cannot be written.
TServerSettings FetchDirectoryFile(TTransfer& transfer, const QString& baseUrl, const QString& localPath);
