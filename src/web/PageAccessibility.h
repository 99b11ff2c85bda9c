#pragma once

// What a screen reader finds of the page when it walks the window's tree:
// the engine's document node, as the engine makes it, claims the focus
// whenever nothing inside the page has it - at the window's opening beside
// the list that has the focus, and after Tab has left the page - and a page
// without a title is an unnamed document. Below the pane (TWebEnginePane)
// there stands in its place a node that is the engine's document in all but
// two things: it is focused only while the page has the focus, and a page
// without a title bears the pane's own name. Installed once for the
// application, before the pane is first asked about.
void InstallPageAccessibility();
