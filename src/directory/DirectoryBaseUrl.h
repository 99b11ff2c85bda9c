#pragma once
#include <QString>

// The directory server's base address, ending in "/": the built-in default,
// or KAVORA_DIRECTORY_URL when that holds an http or https address.
QString DirectoryBaseUrl();
