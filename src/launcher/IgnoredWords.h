#pragma once
#include <cstdio>

// The program takes no arguments. Every start given some says so once, on
// standard error, before anything else: also one that only hands over to a
// running player.
inline void SayWordsAreIgnored(int argc)
{
    if (argc > 1)
        std::fputs("kavora-radio: takes no arguments, ignoring them (see man kavora-radio)\n", stderr);
}
