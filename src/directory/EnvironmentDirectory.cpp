#include "directory/EnvironmentDirectory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdlib>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
const char* const kLocalCopyName = "lista.dat";

// A folder named by the platform's bytes, as a path that Qt's file classes
// reach. Qt takes file names as UTF-8 and replaces what is not; a folder
// whose name is not UTF-8 (made under a legacy 8-bit locale) is reached
// through a descriptor of it instead, held open for the rest of the run.
QString FolderPath(const std::string& bytes)
{
    const QByteArray native = QByteArray::fromStdString(bytes);
    const QString decoded = QFile::decodeName(native);
#ifdef Q_OS_LINUX
    if (QFile::encodeName(decoded) != native) {
        const int folder = ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0)
            return QStringLiteral("/proc/self/fd/%1/").arg(folder);
    }
#endif
    return decoded;
}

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
        return FolderPath(temp) + QLatin1String(kLocalCopyName);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cache);
    return QDir(cache).filePath(QLatin1String(kLocalCopyName));
}
