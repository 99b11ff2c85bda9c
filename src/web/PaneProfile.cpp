#include "web/PaneProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineProfile>

namespace {

constexpr char kScratchPrefix[] = "kavora-radio-web-";

// XDG_RUNTIME_DIR is read here, not through QStandardPaths: that one makes a
// folder of its own and warns on the terminal when the variable is missing.
QString RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QString();
}

// In the user's runtime folder a start takes away the folders that killed or
// crashed runs left. The shared temporary folder, used without one, is the
// system's to clean: a folder there may be a running earlier version's,
// made before folders were locked.
std::string ScratchBase()
{
    const QString runtime = RuntimeFolder();
    if (runtime.isEmpty())
        return QFile::encodeName(QDir::tempPath()).toStdString();
    const std::string base = QFile::encodeName(runtime).toStdString();
    RemoveStaleScratchFolders(base, kScratchPrefix);
    return base;
}

} // namespace

TPaneProfile::TPaneProfile() : scratch_(ScratchBase(), kScratchPrefix), profile_(new QWebEngineProfile)
{
    if (scratch_.IsValid())
        profile_->setPersistentStoragePath(QFile::decodeName(scratch_.Path().c_str()));
}

// Pages of the profile must be gone by now; the scratch folder goes after it.
TPaneProfile::~TPaneProfile() { delete profile_; }
