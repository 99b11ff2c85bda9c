#pragma once
#include <string>

// A folder of one run's own, named `prefix` and six random characters, in
// `base`; removed with the object, and also when the program ends through
// exit() without unwinding (Qt ends it so when the X connection breaks).
// While the run lives the folder is locked (a lock that ends with the
// process, however it ends) and it holds the program's marker, so that a
// later start can tell the folders of runs that are gone from those of runs
// still alive, and both from folders that only look alike.
class TScratchFolder {
public:
    TScratchFolder(const std::string& base, const std::string& prefix);
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    bool IsValid() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // Removes the folder now (the destructor does the same); once only.
    void Remove();

private:
    std::string path_;
    int base_ = -1; // the folder it lies in
    int lock_ = -1; // the folder itself, locked
};

// Removes the folders `prefix` + six characters in `base` that a run of this
// program made and that no live run holds (killed, crashed). Only in a folder
// of this user's that nobody else may write to, and only folders of this
// user's with the program's marker; a symbolic link is never followed.
// Returns how many were removed.
int RemoveStaleScratchFolders(const std::string& base, const std::string& prefix);
