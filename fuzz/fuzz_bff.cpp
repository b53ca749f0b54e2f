// Fuzz target: the BFF reader (header, sections, attributes, blocks and checksums).
#include <cstdint>

#include "formats/bff.h"
#include "fuzz/fuzz_silent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuiet();
    BFF_OBJ* o = NewBFFObj();
    FuzzCheckOutcome(LoadBFFFromMemory(data, size, o, nullptr, "fuzz.bff"), o->head.extents);
    FreeBFFObj(o);
    return 0;
}
