#include "platform/ScratchFolder.h"
#include "platform/posix/Descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The lock is a flock() on the folder itself, which the kernel lets go when
// the process ends. The folder is made under a passing name, locked, marked,
// and only then given its final name: a start sweeping at that instant never
// sees a final name without its marker and lock.
//
// Everything after the folder is opened goes through descriptors (openat,
// unlinkat): a path swapped for a link to elsewhere between a check and the
// removal is never followed.

namespace {

constexpr std::size_t kRandomPart = 6;
constexpr char kMarkerName[] = ".kavora-radio-scratch";
constexpr std::string_view kMarkerText = "kavora-radio: a web scratch folder, removed when its run ends\n";
// Chromium's page storage goes a few levels deep; a deeper tree is not ours.
constexpr int kMaxDepth = 16;

int OpenFolderAt(int base, const char* name)
{
    return openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool IsScratchName(std::string_view name, std::string_view prefix)
{
    return name.size() == prefix.size() + kRandomPart && name.substr(0, prefix.size()) == prefix;
}

bool IsOwnedByUs(const struct stat& info) { return info.st_uid == geteuid(); }

// The names in the folder open as `fd`, read through a descriptor of its own
// (a dup would share, and move, the folder's read position).
std::vector<std::string> Entries(int fd)
{
    std::vector<std::string> names;
    const int listing = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR* folder = fdopendir(listing);
    if (folder == nullptr) {
        close(listing);
        return names;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    closedir(folder);
    return names;
}

// Empties the folder open as `fd`, entry by entry relative to it; a symbolic
// link is removed as a link. False when anything stayed.
bool EmptyFolder(int fd, int depth)
{
    bool emptied = true;
    for (const std::string& name : Entries(fd)) {
        struct stat info {};
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = errno == ENOENT && emptied;
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            emptied = unlinkat(fd, name.c_str(), 0) == 0 && emptied;
            continue;
        }
        const TDescriptor child(depth < kMaxDepth ? OpenFolderAt(fd, name.c_str()) : -1);
        emptied = child.Get() >= 0 && EmptyFolder(child.Get(), depth + 1)
            && unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 && emptied;
    }
    return emptied;
}

// Removes the emptied folder `name` in `base` if that name still is the
// folder open as `fd`.
bool RemoveEmptied(int base, const std::string& name, int fd)
{
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && fstatat(base, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino
        && unlinkat(base, name.c_str(), AT_REMOVEDIR) == 0;
}

bool WriteMarker(int folder)
{
    const TDescriptor marker(
        openat(folder, kMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    return marker.Get() >= 0
        && write(marker.Get(), kMarkerText.data(), kMarkerText.size()) == ssize_t(kMarkerText.size());
}

bool HoldsMarker(int folder)
{
    // Non-blocking: a FIFO in the marker's place must not hold the start.
    const TDescriptor marker(openat(folder, kMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (marker.Get() < 0 || fstat(marker.Get(), &info) != 0 || !S_ISREG(info.st_mode) || !IsOwnedByUs(info)
        || info.st_size != off_t(kMarkerText.size()))
        return false;
    char text[kMarkerText.size()];
    return read(marker.Get(), text, sizeof(text)) == ssize_t(sizeof(text))
        && std::string_view(text, sizeof(text)) == kMarkerText;
}

// The hand-over's rule for the runtime folder: this user's, and nobody else
// may write to it. Elsewhere (a shared folder, mode 1777) anyone may have
// put an entry of any name there.
bool IsPrivateToUs(int folder)
{
    struct stat info {};
    return fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && IsOwnedByUs(info)
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folders of this process still on disk. A static object's destructor
// runs at exit() too, where the owners of the folders are never destroyed.
class TLiveFolders {
public:
    ~TLiveFolders()
    {
        for (TScratchFolder* folder : std::exchange(folders_, {}))
            folder->Remove();
    }
    void Add(TScratchFolder* folder) { folders_.push_back(folder); }
    void Forget(TScratchFolder* folder)
    {
        folders_.erase(std::remove(folders_.begin(), folders_.end(), folder), folders_.end());
    }

private:
    std::vector<TScratchFolder*> folders_;
};

TLiveFolders& LiveFolders()
{
    static TLiveFolders folders;
    return folders;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

} // namespace

TScratchFolder::TScratchFolder(const std::string& base, const std::string& prefix)
{
    TDescriptor baseFolder(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string passing = base + "/." + prefix + "XXXXXX";
    if (baseFolder.Get() < 0 || mkdtemp(passing.data()) == nullptr)
        return;
    const std::string passingName = BaseName(passing);
    TDescriptor folder(OpenFolderAt(baseFolder.Get(), passingName.c_str()));
    if (folder.Get() < 0 || flock(folder.Get(), LOCK_EX | LOCK_NB) != 0 || !WriteMarker(folder.Get())) {
        if (folder.Get() >= 0 && EmptyFolder(folder.Get(), 0))
            RemoveEmptied(baseFolder.Get(), passingName, folder.Get());
        return;
    }
    LiveFolders(); // made before the first folder is added, so it is destroyed after every owner
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string wanted = base + "/" + prefix + "XXXXXX";
        // mkdtemp only to draw a free name; the name is taken over by the rename.
        if (mkdtemp(wanted.data()) == nullptr)
            break;
        const std::string wantedName = BaseName(wanted);
        unlinkat(baseFolder.Get(), wantedName.c_str(), AT_REMOVEDIR);
        if (renameat2(baseFolder.Get(), passingName.c_str(), baseFolder.Get(), wantedName.c_str(), RENAME_NOREPLACE)
            == 0) {
            path_ = wanted;
            base_ = baseFolder.Release();
            lock_ = folder.Release();
            LiveFolders().Add(this);
            return;
        }
        if (errno != EEXIST)
            break;
    }
    if (EmptyFolder(folder.Get(), 0))
        RemoveEmptied(baseFolder.Get(), passingName, folder.Get());
}

TScratchFolder::~TScratchFolder() { Remove(); }

void TScratchFolder::Remove()
{
    if (path_.empty())
        return;
    LiveFolders().Forget(this);
    if (EmptyFolder(lock_, 0))
        RemoveEmptied(base_, BaseName(path_), lock_);
    close(lock_);
    close(base_);
    path_.clear();
    lock_ = base_ = -1;
}

int RemoveStaleScratchFolders(const std::string& base, const std::string& prefix)
{
    const TDescriptor baseFolder(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (baseFolder.Get() < 0 || !IsPrivateToUs(baseFolder.Get()))
        return 0;
    int removed = 0;
    for (const std::string& name : Entries(baseFolder.Get())) {
        if (!IsScratchName(name, prefix))
            continue;
        const TDescriptor folder(OpenFolderAt(baseFolder.Get(), name.c_str()));
        struct stat info {};
        if (folder.Get() < 0 || fstat(folder.Get(), &info) != 0 || !IsOwnedByUs(info) || !HoldsMarker(folder.Get()))
            continue; // a link, a file, someone else's, or a folder that only looks like ours
        if (flock(folder.Get(), LOCK_EX | LOCK_NB) != 0)
            continue; // its run is alive
        if (EmptyFolder(folder.Get(), 0) && RemoveEmptied(baseFolder.Get(), name, folder.Get()))
            ++removed;
    }
    return removed;
}
