// Fuzz target: drain files; what was read must write and read back as many records.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "partfiles/drains.h"
#include "fuzz/fuzz_silent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuiet();
    drain* list = ReadDrainsFromText(reinterpret_cast<const char*>(data), size);
    std::string text = DrainsToText(list);
    drain* again = ReadDrainsFromText(text.data(), text.size());
    if (CountDrains(again) != CountDrains(list)) abort();
    RemoveDrains(again);
    RemoveDrains(list);
    return 0;
}
