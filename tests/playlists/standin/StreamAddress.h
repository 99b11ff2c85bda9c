#pragma once
#include <QString>

// Stand-in for the player's address rules until they are on this branch.
bool IsPlayableStreamAddress(const QString& address);
