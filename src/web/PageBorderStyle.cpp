/*
 * Maps the mode to an inline CSS value; empty clears it.
 */
#include "web/PageBorderStyle.h"

#include "web/WebPane.h"

void SetPageBorderStyle(TWebPane& browser, int mode)
{
    browser.SetBodyBorderStyle(mode == 0 ? QStringLiteral("none") : QString());
}
