#pragma once

// The engine announces a page's focus twice when the focus enters the page:
// the element it focuses (the first link, on Tab), and at once after it the
// page's document, as the view takes the focus. A screen reader keeps the
// last and says only "document". Installed once for the application, this
// hands screen readers the element's focus again after such a document's,
// in the same turn of the event loop; a document focused on its own (a
// click on the page's background) stays as it is.
void InstallPageFocusEcho();
