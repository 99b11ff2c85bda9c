#include "web/PaneProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineProfile>

namespace {

// XDG_RUNTIME_DIR is read here, not through QStandardPaths: that one makes a
// folder of its own and warns on the terminal when the variable is missing.
QString ScratchTemplate()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return base + QStringLiteral("/kavora-radio-web-XXXXXX");
}

} // namespace

TPaneProfile::TPaneProfile() : scratch_(ScratchTemplate()), profile_(new QWebEngineProfile)
{
    if (scratch_.isValid())
        profile_->setPersistentStoragePath(scratch_.path());
}

// Pages of the profile must be gone by now; the scratch folder goes after it.
TPaneProfile::~TPaneProfile() { delete profile_; }
