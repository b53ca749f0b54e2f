// Fuzz target: the SLI reader, ASCII and binary (the form is taken from the bytes).
#include <cstdint>

#include "fuzz/fuzz_silent.h"
#include "formats/sli.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuiet();
    SLI_OBJ* o = NewSLIObj();
    FuzzCheckOutcome(LoadSLIFromMemory(data, size, o, nullptr, "fuzz.sli"), o->head.extents);
    FreeSLIObj(o);
    return 0;
}
