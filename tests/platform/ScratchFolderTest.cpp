#include "platform/ScratchFolder.h"

#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string Filled(const std::string& path)
{
    fs::create_directories(path + "/IndexedDB");
    std::ofstream(path + "/IndexedDB/data") << "page storage";
    return path;
}

// A run of the program in a process of its own: it makes its scratch folder
// in `base` as the program does and lives until it is killed.
class TOtherRun {
public:
    explicit TOtherRun(const std::string& base)
    {
        int pipe_[2];
        if (pipe(pipe_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(pipe_[0]);
            const TScratchFolder folder(base, kPrefix);
            const std::string line = folder.Path() + "\n";
            if (write(pipe_[1], line.data(), line.size()) != ssize_t(line.size()))
                _exit(1);
            for (;;)
                pause();
        }
        close(pipe_[1]);
        char c;
        while (pid_ > 0 && read(pipe_[0], &c, 1) == 1 && c != '\n')
            path_ += c;
        close(pipe_[0]);
    }
    ~TOtherRun() { Kill(); }
    TOtherRun(const TOtherRun&) = delete;
    TOtherRun& operator=(const TOtherRun&) = delete;

    const std::string& Path() const { return path_; }
    // As a crash or SIGKILL ends it: nothing of its own runs.
    void Kill()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string path_;
};

// The folder a killed run leaves: named, marked, filled, held by nobody.
std::string LeftByAKilledRun(const std::string& base)
{
    TOtherRun run(base);
    run.Kill();
    return run.Path().empty() ? std::string() : Filled(run.Path());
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
        Filled(path);
        EXPECT_EQ(Names(root).size(), 1u) << "no passing name left beside it";
    }
    EXPECT_FALSE(fs::exists(path));
}

// Qt ends the program with exit(1) when the X connection breaks: the owner
// of the folder is never destroyed then.
TEST(ScratchFolder, GoesWhenTheProgramEndsThroughExit)
{
    QTemporaryDir base;
    const std::string root = base.path().toStdString();
    const pid_t child = fork();
    if (child == 0) {
        // Held by a static pointer, as by a window that exit() never destroys (and no leak to a leak checker).
        static TScratchFolder* leftToExit = new TScratchFolder(root, kPrefix);
        Filled(leftToExit->Path());
        std::exit(leftToExit->IsValid() ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the folder was made";
    EXPECT_EQ(Names(root), std::vector<std::string>());
}

// What a start sweeps: the folders of its own runs that are gone, and only those.
TEST(ScratchFolder, AStartRemovesTheFoldersOfItsRunsThatAreGoneAndOnlyThose)
{
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    const std::string root = base.path().toStdString();
    const std::string outside = Filled(elsewhere.path().toStdString() + "/outside");

    const std::string killed = LeftByAKilledRun(root);
    ASSERT_FALSE(killed.empty());
    // A link inside is removed as a link, never followed.
    fs::create_directory_symlink(outside, killed + "/link");
    // The user's own folder that only looks like one.
    const std::string lookAlike = Filled(root + "/" + kPrefix + "photos");
    // A link named like one, to a killed run's folder elsewhere.
    const std::string linkTarget = LeftByAKilledRun(elsewhere.path().toStdString());
    fs::create_directory_symlink(linkTarget, root + "/" + kPrefix + "Linked");
    const std::string otherName = Filled(root + "/kavora-radio-weblog");
    const std::string longer = Filled(root + "/" + kPrefix + "notsixchars");
    std::ofstream(root + "/" + kPrefix + "aFile1") << "not a folder";
    // Another user's, marked and left as a killed run leaves it: as root a
    // test can make one.
    std::string foreign;
    if (geteuid() == 0) {
        foreign = LeftByAKilledRun(root);
        for (const auto& entry : fs::recursive_directory_iterator(foreign))
            ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(lchown(foreign.c_str(), 65534, 65534), 0);
    }

    const TScratchFolder alive(root, kPrefix); // a run still going, in this process
    TOtherRun otherRun(root);                  // and one in another process
    ASSERT_FALSE(otherRun.Path().empty());
    Filled(otherRun.Path());

    EXPECT_EQ(RemoveStaleScratchFolders(root, kPrefix), 1);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(outside + "/IndexedDB/data"));
    EXPECT_TRUE(fs::exists(lookAlike + "/IndexedDB/data"));
    EXPECT_TRUE(fs::is_symlink(root + "/" + kPrefix + "Linked"));
    EXPECT_TRUE(fs::exists(linkTarget + "/IndexedDB/data"));
    EXPECT_TRUE(fs::exists(otherName));
    EXPECT_TRUE(fs::exists(longer));
    EXPECT_TRUE(fs::exists(root + "/" + kPrefix + "aFile1"));
    if (!foreign.empty()) {
        EXPECT_TRUE(fs::exists(foreign + "/IndexedDB/data")) << "another user's folder";
    }
    EXPECT_TRUE(fs::exists(alive.Path()));
    EXPECT_TRUE(fs::exists(otherRun.Path() + "/IndexedDB/data"));

    otherRun.Kill(); // the other run is killed: its folder goes at the next sweep
    EXPECT_EQ(RemoveStaleScratchFolders(root, kPrefix), 1);
    EXPECT_FALSE(fs::exists(otherRun.Path()));
    EXPECT_TRUE(fs::exists(alive.Path()));
}

// In a runtime folder that others may write to, any entry may be anyone's:
// nothing is swept there, not even a killed run's folder.
TEST(ScratchFolder, NothingIsSweptInAFolderOthersMayWriteTo)
{
    for (const fs::perms mode : {fs::perms(01777), fs::perms(0770)}) {
        SCOPED_TRACE(testing::Message() << std::oct << int(mode));
        QTemporaryDir base;
        const std::string root = base.path().toStdString();
        const std::string killed = LeftByAKilledRun(root);
        ASSERT_FALSE(killed.empty());
        fs::permissions(root, mode);
        EXPECT_EQ(RemoveStaleScratchFolders(root, kPrefix), 0);
        EXPECT_TRUE(fs::exists(killed + "/IndexedDB/data"));
        fs::permissions(root, fs::perms::owner_all);
        EXPECT_EQ(RemoveStaleScratchFolders(root, kPrefix), 1) << "the same folder, once the runtime folder is private";
    }
}
