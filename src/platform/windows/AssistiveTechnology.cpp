/*
 * Asks Windows for its screen reader flag; a failed query counts as no.
 */
#include "platform/AssistiveTechnology.h"

#include <windows.h>

bool AssistiveTechnologyActive()
{
    BOOL running = FALSE;
    return SystemParametersInfoW(SPI_GETSCREENREADER, 0, &running, 0) && running;
}
