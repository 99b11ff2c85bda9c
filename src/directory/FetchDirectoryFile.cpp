#include "FetchDirectoryFile.h"

#include "ProfileReader.h"

// Placeholder: reads the settings from whatever local copy there is.
TServerSettings FetchDirectoryFile(TTransfer&, const QString&, const QString& localPath)
{
    const TProfileFile file = TProfileFile::Open(localPath);
    TServerSettings s;
    s.ServerVersion = file.ReadString("INFO", "Verzija");
    s.NewsText = file.ReadString("INFO", "Info");
    s.ServerMessage = file.ReadString("INFO", "Poruka");
    s.WindowHeightText = file.ReadString("INFO", "Visina");
    s.WindowWidthText = file.ReadString("INFO", "Sirina");
    return s;
}
