/*
 * Supplies a fixed page with its styles inline and no outside resources, so showing it needs no
 * network.
 */
#include "web/UnreachablePage.h"

QString UnreachablePageHtml()
{
    // The full height on html and body gives the flex column room to centre the text vertically.
    return QStringLiteral(
        "<!DOCTYPE html><html lang=\"bs\"><head><meta charset=\"utf-8\"><title>Kavora Radio</title><style>"
        "html, body { margin: 0; height: 100%; background: #2f2f2f; color: #808080;"
        " font: 11px Tahoma, sans-serif; }"
        "body { display: flex; flex-direction: column; justify-content: center; align-items: center; }"
        "h1 { color: #ff9900; font-size: 13px; margin: 0 0 8px; }"
        "</style></head><body>"
        "<h1>Stranica servera se ne moze ucitati.</h1>"
        "<p>Stanice iz liste mozete slusati i bez nje.</p>"
        "</body></html>");
}
