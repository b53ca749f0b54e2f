// Fuzz target: part files, keyed (falling back to the binary form) and binary alone.
#include <cstdint>

#include "fuzz/fuzz_silent.h"
#include "partfiles/rprtfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuiet();
    FreePart(ReadPartFileFromMemory(data, size, "fuzz.prt"));
    FreePart(ReadBinaryPartFile(data, size, "fuzz.prt"));
    return 0;
}
