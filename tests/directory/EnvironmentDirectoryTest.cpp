#include "directory/EnvironmentDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

const std::string kSep(1, QDir::separator().toLatin1());

// Sets (or unsets) an environment variable for one test and puts it back.
class TScopedEnv {
public:
    TScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
        Set(value);
    }
    ~TScopedEnv() { Set(saved_); }

private:
    void Set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    const char* name_;
    std::optional<QByteArray> saved_;
};

TEST(EnvironmentDirectory, GivesTheVariableAsADirectory)
{
    struct TCase {
        std::optional<QByteArray> value;
        std::string expected;
    };
    const QByteArray dir = QByteArray("/var/tmp") + QByteArray::fromStdString(kSep) + "kavora";
    const TCase cases[] = {
        {dir, dir.toStdString() + kSep},                          // separator added
        {dir + kSep.c_str(), dir.toStdString() + kSep},           // no second one
        {QByteArray(kSep.c_str()), kSep},                         // the root stays the root
        {QByteArray("dir with spaces"), "dir with spaces" + kSep},
        {QByteArray(""), ""},                                     // set but empty
        {std::nullopt, ""},                                       // not set
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value ? ("value '" + c.value->toStdString() + "'") : std::string("unset"));
        TScopedEnv env("KAVORA_TEST_DIRECTORY", c.value);
        EXPECT_EQ(EnvironmentDirectory("KAVORA_TEST_DIRECTORY"), c.expected);
    }
}

TEST(LocalCopyPath, IsListaDatInTemp)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString expected = QDir::toNativeSeparators(temp.path()) + QDir::separator() + "lista.dat";
    for (const QString& value : {QDir::toNativeSeparators(temp.path()),
                                 QDir::toNativeSeparators(temp.path()) + QDir::separator()}) {
        SCOPED_TRACE(value.toStdString());
        TScopedEnv env("TEMP", value.toLocal8Bit());
        EXPECT_EQ(LocalCopyPath(), expected);
    }
}

#ifdef Q_OS_LINUX // where XDG_CACHE_HOME moves the cache folder
TEST(LocalCopyPath, GoesToACreatedCacheFolderWithoutTemp)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TScopedEnv temp("TEMP", std::nullopt);
    TScopedEnv cache("XDG_CACHE_HOME", home.path().toLocal8Bit());
    const QString cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    ASSERT_TRUE(cacheDir.startsWith(home.path())) << cacheDir.toStdString();
    ASSERT_FALSE(QFileInfo::exists(cacheDir));

    const QString path = LocalCopyPath();
    EXPECT_EQ(path, QDir(cacheDir).filePath("lista.dat"));
    EXPECT_TRUE(QFileInfo(cacheDir).isDir()) << "the cache folder is created";

    TScopedEnv emptyTemp("TEMP", QByteArray(""));
    EXPECT_EQ(LocalCopyPath(), path) << "an empty TEMP counts as unset";
}
#endif

} // namespace
