#include "web/PaneProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineProfile>

namespace {

constexpr char kScratchPrefix[] = "kavora-radio-web-";

// XDG_RUNTIME_DIR is read here, not through QStandardPaths: that one makes a
// folder of its own and warns on the terminal when the variable is missing.
std::string ScratchBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QFile::encodeName(!runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath())
        .toStdString();
}

// Runs that were killed, or crashed, left their folders; a start takes them away.
std::string SweptScratchBase()
{
    const std::string base = ScratchBase();
    RemoveStaleScratchFolders(base, kScratchPrefix);
    return base;
}

} // namespace

TPaneProfile::TPaneProfile() : scratch_(SweptScratchBase(), kScratchPrefix), profile_(new QWebEngineProfile)
{
    if (scratch_.IsValid())
        profile_->setPersistentStoragePath(QFile::decodeName(scratch_.Path().c_str()));
}

// Pages of the profile must be gone by now; the scratch folder goes after it.
TPaneProfile::~TPaneProfile() { delete profile_; }
