#pragma once
#include "directory/DirectoryRows.h"

#include <QString>

class TPlayer;
class TShell;

// What activating a list row does: a station row plays (the player takes
// its caption and address), a link row opens its web address in the
// desktop's browser, a heading row (or no selection at all) does nothing.
void ActivateSelection(const TDirectoryRow* selected, TPlayer& player, TShell& shell);
