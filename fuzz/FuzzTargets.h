#pragma once
#include <cstdio>
#include <cstdlib>
#include <string_view>

// The bodies of the fuzz targets. Each takes one input of arbitrary bytes,
// runs it through the program's own entry points and aborts when a property
// that must hold for every input is broken. The libFuzzer executables and the
// regression test (which replays kept inputs) call the same functions.
void FuzzDirectoryFile(std::string_view bytes);
void FuzzExtractField(std::string_view bytes);
void FuzzTextDecoding(std::string_view bytes);
void FuzzSectionScan(std::string_view bytes);
void FuzzPlaylist(std::string_view bytes);
void FuzzContentDecoding(std::string_view bytes);

// Aborts with the broken property: libFuzzer keeps the input as a crash, and
// the regression test dies with the message.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
