// Fuzz target: the VEC reader.
#include <cstdint>

#include "fuzz/fuzz_silent.h"
#include "formats/vec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuiet();
    VEC_OBJ* o = NewVECObj();
    // The result is checked before o is freed, since the extents live in it.
    FuzzCheckOutcome(LoadVECFromMemory(data, size, o, nullptr, "fuzz.v"), o->head.extents);
    FreeVECObj(o);
    return 0;
}
