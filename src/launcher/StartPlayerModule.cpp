#include "launcher/StartPlayer.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// The folder of the running executable, with its final "/".
std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    const std::string executable(path, std::size_t(length));
    return executable.substr(0, executable.rfind('/') + 1);
}

} // namespace

int StartPlayer(int argc, char** argv, const TEarlierAsk& asked)
{
    // Beside the executable in the build folder; where the package puts it once installed.
    const std::string folder = ExecutableFolder();
    std::string why;
    for (const std::string& candidate : {folder + KAVORA_PLAYER_MODULE, folder + KAVORA_INSTALLED_PLAYER_MODULE}) {
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            why = dlerror();
            continue;
        }
        const auto entry = reinterpret_cast<TPlayerEntry>(dlsym(module, kPlayerEntryName));
        if (entry == nullptr)
            break;
        // The module stays loaded to the end: Qt's objects live until exit.
        return entry(argc, argv, &asked);
    }
    std::fprintf(stderr, "kavora-radio: cannot load the player: %s\n", why.empty() ? "no entry" : why.c_str());
    return 1;
}
