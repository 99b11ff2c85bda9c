#include "directory/FetchDirectoryFile.h"

#include "directory/ProfileReader.h"
#include "text/TextDecoding.h"

TServerSettings FetchDirectoryFile(TTransfer& transfer, const QString& baseUrl, const QString& localPath)
{
    // After a failed download the settings come from the copy that stayed.
    DownloadToFile(transfer, baseUrl + QStringLiteral("lista.txt"), localPath);

    const TProfileFile file = TProfileFile::Open(localPath);
    TServerSettings s;
    s.DirectoryRead = HoldsDirectorySection(file.Bytes());
    s.ServerVersion = file.ReadString("INFO", "Verzija");
    const TTextEncoding encoding = DetectDirectoryEncoding(file.Bytes());
    s.NewsText = DecodeText(file.ReadString("INFO", "Info"), encoding);
    s.ServerMessage = DecodeText(file.ReadString("INFO", "Poruka"), encoding);
    s.WindowHeightText = file.ReadString("INFO", "Visina");
    s.WindowWidthText = file.ReadString("INFO", "Sirina");
    return s;
}
