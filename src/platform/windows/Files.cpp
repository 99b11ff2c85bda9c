#include "platform/Files.h"

#include <io.h>

char PathSeparator() { return '\\'; }

bool SyncToDisk(int descriptor) { return ::_commit(descriptor) == 0; }

// Qt gives no user id for a file here; the folder's own rights decide.
bool OwnedByThisUser(unsigned) { return true; }

// Qt reads a name in the system's code page whole here: no folder needs holding.
std::string HeldFolderPath(const std::string&) { return {}; }
