#pragma once

// Settings the web engine needs before the application object exists.
void PrepareWebEngine();
