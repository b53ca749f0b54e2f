// Fuzz target: the SLC reader, and the writer over whatever the reader accepted
// (what was read must write and read back).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_silent.h"
#include "formats/slc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuiet();
    SLC_OBJ* o = NewSLCObj();
    int r = LoadSLCFromMemory(data, size, o, nullptr, "fuzz.slc", nullptr);
    FuzzCheckOutcome(r, o->head.extents);
    if (r == 0) {
        static const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        std::vector<uint8_t> out;
        if (WriteSLCToMemory(o, identity, &out, nullptr, nullptr) != 0) abort();
        SLC_OBJ* again = NewSLCObj();
        if (LoadSLCFromMemory(out.data(), out.size(), again, nullptr, "again.slc", nullptr) != 0) abort();
        if (again->entries.size() > o->entries.size()) abort();
        FreeSLCObj(again);
    }
    FreeSLCObj(o);
    return 0;
}
