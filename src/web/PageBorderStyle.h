#pragma once
class TWebPane;

// Mode 0 removes the page body's border; any other mode gives the page its own back.
void SetPageBorderStyle(TWebPane& browser, int mode);
