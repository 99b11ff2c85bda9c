#pragma once
#include <QString>

// The page the web pane shows in place of one that could not be loaded: our
// own words in the window's colours, nothing from the server.
QString UnreachablePageHtml();
