/*
 * The two calls share only the local path: one starts the download, the other parses whatever copy
 * is there, so new settings appear only when it runs after `done`.
 */
#include "directory/FetchDirectoryFile.h"

#include "directory/ProfileReader.h"
#include "text/TextDecoding.h"

void FetchDirectoryFile(TTransfer& transfer, const QString& baseUrl, const QString& localPath,
                        std::function<void(TDownloadEnd end)> done)
{
    DownloadToFile(transfer, baseUrl + QStringLiteral("lista.txt"), localPath, std::move(done));
}

TServerSettings ReadServerSettings(const QString& localPath)
{
    const TProfileFile file = TProfileFile::Open(localPath);
    TServerSettings s;
    s.DirectoryRead = HoldsDirectorySection(file.Bytes());
    s.ServerVersion = file.ReadString("INFO", "Verzija");
    // ReadString returns the file's raw bytes, so the displayed texts need this decoding.
    const TTextEncoding encoding = DetectDirectoryEncoding(file.Bytes());
    s.NewsText = DecodeText(file.ReadString("INFO", "Info"), encoding);
    s.ServerMessage = DecodeText(file.ReadString("INFO", "Poruka"), encoding);
    // A missing key gives an empty string, which StrToInt rejects.
    s.WindowHeightText = file.ReadString("INFO", "Visina");
    s.WindowWidthText = file.ReadString("INFO", "Sirina");
    return s;
}
