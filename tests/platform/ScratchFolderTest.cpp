#include "platform/ScratchFolder.h"
#include "support/Wait.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

const std::string kPrefix = "kavora-radio-web-";
namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& base)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder as a run leaves it when it is killed: named, filled, held by nobody.
std::string LeftBehind(const std::string& base, const std::string& name)
{
    const std::string path = base + "/" + name;
    fs::create_directories(path + "/IndexedDB");
    std::ofstream(path + "/IndexedDB/data") << "page storage";
    return path;
}

} // namespace

TEST(ScratchFolder, IsMadeUnderItsPrefixAndGoesWithItsRun)
{
    QTemporaryDir base;
    const std::string root = base.path().toStdString();
    std::string path;
    {
        const TScratchFolder folder(root, kPrefix);
        ASSERT_TRUE(folder.IsValid());
        path = folder.Path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(root));
        EXPECT_EQ(fs::path(path).filename().string().rfind(kPrefix, 0), 0u);
        EXPECT_EQ(fs::path(path).filename().string().size(), kPrefix.size() + 6);
        std::ofstream(path + "/page") << "x";
        EXPECT_EQ(Names(root).size(), 1u) << "no passing name left beside it";
    }
    EXPECT_FALSE(fs::exists(path));
}

// What a start sweeps: the folders of runs that are gone, and only those.
TEST(ScratchFolder, AStartRemovesTheFoldersOfRunsThatAreGoneAndOnlyThose)
{
    QTemporaryDir base;
    const std::string root = base.path().toStdString();
    const std::string killed = LeftBehind(root, kPrefix + "Killed");
    const std::string crashed = LeftBehind(root, kPrefix + "Crash2");
    const std::string otherName = LeftBehind(root, "kavora-radio-weblog");
    const std::string longer = LeftBehind(root, kPrefix + "notsixchars");
    std::ofstream(root + "/" + kPrefix + "aFile1") << "not a folder";

    const TScratchFolder alive(root, kPrefix); // a run still going, in this process
    // A run still going in another process: flock(1) holds the folder as a running player does.
    const std::string otherRun = LeftBehind(root, kPrefix + "OtherR");
    QProcess holder;
    holder.start(QStringLiteral("flock"), {QStringLiteral("-o"), QString::fromStdString(otherRun), QStringLiteral("-c"),
                                          QStringLiteral("echo held; exec sleep 60")});
    ASSERT_TRUE(holder.waitForReadyRead(5000)) << "flock(1) did not start";

    EXPECT_EQ(RemoveStaleScratchFolders(root, kPrefix), 2);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_TRUE(fs::exists(alive.Path()));
    EXPECT_TRUE(fs::exists(otherRun + "/IndexedDB/data"));
    EXPECT_TRUE(fs::exists(otherName));
    EXPECT_TRUE(fs::exists(longer));
    EXPECT_TRUE(fs::exists(root + "/" + kPrefix + "aFile1"));

    holder.kill(); // the other run is killed: its folder goes at the next sweep
    holder.waitForFinished(5000);
    EXPECT_EQ(RemoveStaleScratchFolders(root, kPrefix), 1);
    EXPECT_FALSE(fs::exists(otherRun));
    EXPECT_TRUE(fs::exists(alive.Path()));
}
