#include "directory/EnvironmentDirectory.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdlib>

namespace {
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
const char* const kLocalCopyName = "lista.dat";
} // namespace

std::string EnvironmentDirectory(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return {};
    std::string dir(value);
    if (dir.back() != kSeparator)
        dir.push_back(kSeparator);
    return dir;
}

QString LocalCopyPath()
{
    const std::string temp = EnvironmentDirectory("TEMP");
    if (!temp.empty())
        return QString::fromLocal8Bit(temp) + QLatin1String(kLocalCopyName);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cache);
    return QDir(cache).filePath(QLatin1String(kLocalCopyName));
}
