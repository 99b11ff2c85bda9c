/*
 * Goes by the effective user id, so a set-uid root start counts.
 */
#include "platform/ProcessRights.h"

#include <unistd.h>

bool RunsAsSuperuser() { return geteuid() == 0; }
