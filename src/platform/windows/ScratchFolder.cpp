#include "platform/ScratchFolder.h"

#include <filesystem>
#include <random>

// No sweep here: a folder cannot be told from its run without a lock, and
// the temporary folder is the system's to clean.

TScratchFolder::TScratchFolder(const std::string& base, const std::string& prefix)
{
    std::random_device random;
    const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        std::string name = base + "/" + prefix;
        for (int i = 0; i < 6; ++i)
            name += digits[random() % (sizeof(digits) - 1)];
        std::error_code error;
        if (std::filesystem::create_directory(name, error))
            path_ = name;
    }
}

TScratchFolder::~TScratchFolder() { Remove(); }

void TScratchFolder::Remove()
{
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

int RemoveStaleScratchFolders(const std::string&, const std::string&) { return 0; }
