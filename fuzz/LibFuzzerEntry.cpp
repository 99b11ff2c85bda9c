#include "FuzzTargets.h"

#include <cstddef>
#include <cstdint>

// Compiled once per fuzzer, with KAVORA_FUZZ_BODY naming its body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KAVORA_FUZZ_BODY(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
