#pragma once
#include <string>

// A folder of one run's own, named `prefix` and six random characters, in
// `base`; removed with the object. While the run lives the folder is locked
// (a lock that ends with the process, however it ends), so that a later start
// can tell the folders of runs that are gone from those of runs still alive.
class TScratchFolder {
public:
    TScratchFolder(const std::string& base, const std::string& prefix);
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    bool IsValid() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int lock_ = -1;
};

// Removes the folders `prefix` + six characters in `base` whose run has ended
// (killed, crashed); a folder of a run still alive stays. Returns how many
// were removed.
int RemoveStaleScratchFolders(const std::string& base, const std::string& prefix);
