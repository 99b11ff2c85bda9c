#include "platform/ProcessRights.h"

// An administrator is no superuser here: the web engine's sandbox runs for
// administrators too.
bool RunsAsSuperuser() { return false; }
