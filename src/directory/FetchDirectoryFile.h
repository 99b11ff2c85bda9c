#pragma once
#include "directory/DownloadToFile.h"
#include "directory/Transfer.h"

#include <QString>
#include <functional>
#include <string>

// The settings the directory server sends in its "INFO" section.
struct TServerSettings {
    std::string ServerVersion;
    // The news and the message, decoded in the file's own code page, as its rows are.
    QString NewsText;
    QString ServerMessage;
    std::string WindowHeightText;
    std::string WindowWidthText;
    // The local copy held a directory file (downloaded now or kept from an
    // earlier start); when false, nothing was read and every setting is empty.
    bool DirectoryRead = false;
};

// Fetches baseUrl + "lista.txt" into the local copy at localPath (replacing it
// only with a complete directory file) and returns; `done` runs once the
// download has ended, with how (see DownloadToFile).
void FetchDirectoryFile(TTransfer& transfer, const QString& baseUrl, const QString& localPath,
                        std::function<void(TDownloadEnd end)> done);

// The settings as the local copy at localPath holds them, which after a
// failed download is the one that was there before (none: all settings empty).
TServerSettings ReadServerSettings(const QString& localPath);
