#pragma once
#include <QString>
#include <string>

// The value of the environment variable `name` as a directory path that ends
// in the platform's separator; empty when the variable is unset or empty.
std::string EnvironmentDirectory(const char* name);

// Where the local copy of the directory file lives: "lista.dat" in $TEMP
// (whatever bytes its name is made of), or, when TEMP is unset (the usual
// case on Linux), in the user's cache folder.
QString LocalCopyPath();
