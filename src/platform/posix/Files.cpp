#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

char PathSeparator() { return '/'; }

bool SyncToDisk(int descriptor) { return ::fsync(descriptor) == 0; }

bool OwnedByThisUser(unsigned ownerId) { return ownerId == ::geteuid(); }

std::string HeldFolderPath([[maybe_unused]] const std::string& nativePath)
{
#ifdef __linux__
    // A descriptor that only names the folder; /proc gives it a path.
    const int folder = ::open(nativePath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
        return "/proc/self/fd/" + std::to_string(folder) + "/";
#endif
    return {};
}
