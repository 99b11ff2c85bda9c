#pragma once
#include <string>

// File-system calls that differ between operating systems; each platform
// answers in its own folder.

// The byte that separates a path's folders: '/', or '\\' on Windows.
char PathSeparator();

// Moves what was written through the open file `descriptor` to the disk;
// false when the system says it could not.
bool SyncToDisk(int descriptor);

// Whether a file whose owner is `ownerId` (as QFileInfo::ownerId() gives it)
// belongs to the user this process runs as. Always true where files carry no
// user id of that kind (Windows).
bool OwnedByThisUser(unsigned ownerId);

// A folder path, in the platform's bytes, that Qt's file classes cannot take
// (its name is not UTF-8): opened once and held for the rest of the run, it
// is reached as the returned path, which ends in a separator. Empty where
// the platform has no such way, or when the folder cannot be opened.
std::string HeldFolderPath(const std::string& nativePath);
