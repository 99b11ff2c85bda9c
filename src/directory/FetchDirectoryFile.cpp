/*
 * Refreshes the local copy, then takes every setting from a single in-memory parse of it, so they
 * all come from the same file contents.
 */
#include "directory/FetchDirectoryFile.h"

#include "directory/ProfileReader.h"

TServerSettings FetchDirectoryFile(TTransfer& transfer, const QString& baseUrl, const QString& localPath)
{
    // After a failed download the settings come from the copy that stayed.
    DownloadToFile(transfer, baseUrl + QStringLiteral("lista.txt"), localPath);

    const TProfileFile file = TProfileFile::Open(localPath);
    TServerSettings s;
    // A missing copy opens as no bytes, which hold no section, so this becomes false.
    s.DirectoryRead = HoldsDirectorySection(file.Bytes());
    s.ServerVersion = file.ReadString("INFO", "Verzija");
    s.NewsText = file.ReadString("INFO", "Info");
    s.ServerMessage = file.ReadString("INFO", "Poruka");
    s.WindowHeightText = file.ReadString("INFO", "Visina");
    s.WindowWidthText = file.ReadString("INFO", "Sirina");
    return s;
}
