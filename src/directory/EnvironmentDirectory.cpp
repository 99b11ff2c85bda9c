#include "directory/EnvironmentDirectory.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdlib>

namespace {
const char* const kLocalCopyName = "lista.dat";

// A folder named by the platform's bytes, as a path that Qt's file classes
// reach. Qt takes file names as UTF-8 and replaces what is not; a folder
// whose name is not UTF-8 (made under a legacy 8-bit locale) is reached
// through a descriptor of it instead, held open for the rest of the run.
QString FolderPath(const std::string& bytes)
{
    const QByteArray native = QByteArray::fromStdString(bytes);
    const QString decoded = QFile::decodeName(native);
    if (QFile::encodeName(decoded) != native) {
        const std::string held = HeldFolderPath(bytes);
        if (!held.empty())
            return QString::fromStdString(held);
    }
    return decoded;
}

} // namespace

std::string EnvironmentDirectory(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return {};
    std::string dir(value);
    if (dir.back() != PathSeparator())
        dir.push_back(PathSeparator());
    return dir;
}

QString LocalCopyPath()
{
    const std::string temp = EnvironmentDirectory("TEMP");
    if (!temp.empty())
        return FolderPath(temp) + QLatin1String(kLocalCopyName);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cache);
    return QDir(cache).filePath(QLatin1String(kLocalCopyName));
}
