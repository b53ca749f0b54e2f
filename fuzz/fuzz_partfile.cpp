// Fuzz target: part files, keyed (falling back to the binary form) and binary alone.
#include <cstdint>

#include "fuzz/fuzz_silent.h"
#include "partfiles/rprtfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuiet();
    for (PM_PART* p : {ReadPartFileFromMemory(data, size, "fuzz.prt"), ReadBinaryPartFile(data, size, "fuzz.prt")}) {
        if (!p && fuzzReports == 0) abort();  // refused without a word
        FreePart(p);
    }
    return 0;
}
