#pragma once

// Whether an assistive technology (a screen reader, a magnifier) is running
// in the user's session now. Asks the session once and does not block for
// long; false when it cannot tell. Each platform answers in its own folder.
bool AssistiveTechnologyActive();
