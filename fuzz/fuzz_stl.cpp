// fuzz_stl.cpp - the STL type decision and both parsers over arbitrary bytes.
#include <cstdint>
#include <vector>

#include "formats/stl.h"
#include "fuzz/fuzz_silent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuiet();
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
    EXTENTS e;
    char header[81];
    size_t head = size < 160 ? size : 160;
    int type = STLFileTypeOfBytes(data, head, long(size), "fuzz.stl");
    if (type == STL_TYPE_ERROR && fuzzReports == 0) abort();
    fuzzReports = 0;
    int r;
    if (type & STL_TYPE_BINARY) {
        r = ParseBinarySTL(data, size, "fuzz.stl", v, n, &e, header);
    } else {
        // The ASCII parser runs on every input, whatever the type says.
        r = ParseAsciiSTL(reinterpret_cast<const char*>(data), size, "fuzz.stl", "fuzz", v, n, &e, header, nullptr);
    }
    FuzzCheckOutcome(r, e);
    if (!v.empty() && (v.size() % 3 != 0 || n.size() * 3 != v.size())) __builtin_trap();
    return 0;
}
