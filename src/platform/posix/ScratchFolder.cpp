#include "platform/ScratchFolder.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

// The lock is a flock() on the folder itself, which the kernel lets go when
// the process ends. The folder is made under a passing name, locked, and only
// then given its final name: a start sweeping at that instant never sees a
// final name without its lock.

namespace {

constexpr std::size_t kRandomPart = 6;

int OpenFolder(const std::string& path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW); }

bool IsScratchName(const std::string& name, const std::string& prefix)
{
    return name.size() == prefix.size() + kRandomPart && name.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

TScratchFolder::TScratchFolder(const std::string& base, const std::string& prefix)
{
    std::string passing = base + "/." + prefix + "XXXXXX";
    if (mkdtemp(passing.data()) == nullptr)
        return;
    const int fd = OpenFolder(passing);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0)
            close(fd);
        rmdir(passing.c_str());
        return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string wanted = base + "/" + prefix + "XXXXXX";
        // mkdtemp only to draw a free name; the name is taken over by the rename.
        if (mkdtemp(wanted.data()) == nullptr)
            break;
        rmdir(wanted.c_str());
        if (renameat2(AT_FDCWD, passing.c_str(), AT_FDCWD, wanted.c_str(), RENAME_NOREPLACE) == 0) {
            path_ = wanted;
            lock_ = fd;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    close(fd);
    rmdir(passing.c_str());
}

TScratchFolder::~TScratchFolder()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    close(lock_);
}

int RemoveStaleScratchFolders(const std::string& base, const std::string& prefix)
{
    std::vector<std::string> candidates;
    if (DIR* folder = opendir(base.c_str())) {
        while (const dirent* entry = readdir(folder))
            if (IsScratchName(entry->d_name, prefix))
                candidates.push_back(base + "/" + entry->d_name);
        closedir(folder);
    }
    int removed = 0;
    for (const std::string& path : candidates) {
        const int fd = OpenFolder(path);
        if (fd < 0)
            continue; // gone meanwhile, or not a folder
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) { // nobody holds it: its run is over
            std::error_code ignored;
            if (std::filesystem::remove_all(path, ignored) > 0)
                ++removed;
        }
        close(fd);
    }
    return removed;
}
