/*
 * Checks how a directory name is taken from an environment variable, and where the local copy of
 * the downloaded list goes: into TEMP when that is set, otherwise into the platform's cache
 * folder. Each test changes the process environment through a scoped guard, calls the path
 * functions while the guard lives, and leaves it to the guard's destructor to bring the old value
 * back. One Linux test also runs a whole fetch with a fake transfer and inspects the result with
 * system calls, because the folder's name is not valid UTF-8.
 */
#include "support/Wait.h"
#include "directory/EnvironmentDirectory.h"
#include "directory/FetchDirectoryFile.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#ifdef Q_OS_LINUX
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const std::string kSep(1, QDir::separator().toLatin1());

// Sets (or unsets) an environment variable for one test and puts it back.
class TScopedEnv {
public:
    TScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name)
    {
        // qgetenv() gives an empty array both for an unset variable and for an empty one, so the
        // explicit check is what keeps the two apart. saved_ stays nullopt for an unset variable,
        // and the destructor then unsets it again.
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
        Set(value);
    }
    // Guards on one variable may nest, as long as they end in reverse order: each puts back what
    // it found, which may be the value an outer guard set.
    ~TScopedEnv() { Set(saved_); }

private:
    void Set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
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
        {dir, dir.toStdString() + kSep},                // separator added
        {dir + kSep.c_str(), dir.toStdString() + kSep}, // no second one
        {QByteArray(kSep.c_str()), kSep},               // the root stays the root
        {QByteArray("dir with spaces"), "dir with spaces" + kSep},
        {QByteArray(""), ""}, // set but empty
        {std::nullopt, ""},   // not set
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
    // TEMP with and without a trailing separator must lead to the same path: "/tmp/x" and
    // "/tmp/x/" both give "/tmp/x/lista.dat".
    for (const QString& value :
         {QDir::toNativeSeparators(temp.path()), QDir::toNativeSeparators(temp.path()) + QDir::separator()}) {
        SCOPED_TRACE(value.toStdString());
        TScopedEnv env("TEMP", value.toLocal8Bit());
        EXPECT_EQ(LocalCopyPath(), expected);
    }
}

#ifdef Q_OS_LINUX
// The names in a folder, by the platform's bytes (Qt skips names that are
// not UTF-8).
QList<QByteArray> NativeEntries(const QByteArray& folder)
{
    // A folder that cannot be opened gives an empty list, which then fails the caller's
    // comparison. Each name is copied, because a later readdir() may overwrite the entry.
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// A folder made under a legacy 8-bit locale: "\xE8" is a letter there and no
// UTF-8 at all. Its name reaches the program as bytes, and so must the copy.
TEST(LocalCopyPath, ReachesAFolderWhoseNameIsNotUtf8)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray parent = QFile::encodeName(temp.path());
    // The hex escape ends at "u", which is no hex digit, so the name is the five bytes r, a, E8,
    // u, n.
    const QByteArray folder = parent + "/ra\xE8un";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray copy = folder + "/lista.dat";
    TScopedEnv env("TEMP", folder);

    TFakeTransfer transfer;
    const QByteArray lista = "[INFO]\r\nVerzija=v1.1\r\n[BiH]\r\nRadio=http://127.0.0.1:9/a\r\n";
    transfer.answer = [&](const QString&, QIODevice& sink) {
        sink.write(lista);
        TTransferOutcome outcome;
        outcome.complete = true;
        return outcome;
    };
    std::optional<TServerSettings> settings;
    std::optional<TDownloadEnd> end;
    FetchDirectoryFile(transfer, QStringLiteral("http://127.0.0.1:9/"), LocalCopyPath(),
                       [&end](TDownloadEnd how) { end = how; });
    ASSERT_TRUE(SpinUntil([&] { return end.has_value(); }, 10'000));
    // ADD_FAILURE() records the failure without leaving the test, so the folder checks and the
    // removal by hand at the end still run.
    if (end == TDownloadEnd::CopyNotWritten)
        ADD_FAILURE() << "the copy was not written";
    else
        settings = ReadServerSettings(LocalCopyPath());
    if (settings) {
        EXPECT_TRUE(settings->DirectoryRead);
        EXPECT_EQ(settings->ServerVersion, "v1.1");
    }

    // Read back by the folder's own bytes; nothing made anywhere else.
    char bytes[256];
    const int fd = ::open(copy.constData(), O_RDONLY);
    const ssize_t n = fd >= 0 ? ::read(fd, bytes, sizeof bytes) : -1;
    if (fd >= 0)
        ::close(fd);
    // A failed open or read leaves n at -1, which is clamped to 0 and compares as an empty body.
    // The 57 bytes of the list fit easily into the buffer.
    EXPECT_EQ(QByteArray(bytes, int(std::max<ssize_t>(n, 0))), lista);
    EXPECT_EQ(NativeEntries(folder), QList<QByteArray>{"lista.dat"});
    // A copy written under a converted form of the name would show up here as a second entry
    // beside the real folder.
    EXPECT_EQ(NativeEntries(parent), QList<QByteArray>{"ra\xE8un"});

    // QTemporaryDir cannot remove what Qt cannot name.
    ::unlink(copy.constData());
    ::rmdir(folder.constData());
}
#endif

#ifdef Q_OS_LINUX // where XDG_CACHE_HOME moves the cache folder
TEST(LocalCopyPath, GoesToACreatedCacheFolderWithoutTemp)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TScopedEnv temp("TEMP", std::nullopt);
    TScopedEnv cache("XDG_CACHE_HOME", home.path().toLocal8Bit());
    // Asked only after XDG_CACHE_HOME is set, so that the answer lies in the temporary home. The
    // two assertions below stop the test if it does not, or if the folder is already there, since
    // its later existence would then prove nothing.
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
