#pragma once

// Whether this process runs with the system's superuser rights (root on
// Linux); tools that refuse to run so ask it. Each platform answers in its
// own folder.
bool RunsAsSuperuser();
