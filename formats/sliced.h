// sliced.h - records of the sliced kinds (SLC, SLI, VEC, BFF objects).
//
// Each begins with OBJ_HEADER. The readers fill the kind-specific fields.
#pragma once

#include <cstdint>
#include <vector>

#include "scene.h"

struct SLC_OBJ {
    OBJ_HEADER head;
    int32_t layerCount;
    int16_t shownBlock;             // -1 = all block types
    std::vector<uint8_t> layerMarks;  // one byte per layer
    int32_t color;
};
struct SLI_OBJ {
    OBJ_HEADER head;
    int32_t layerCount;
    int16_t shownBlock;
    std::vector<uint8_t> layerMarks;
    int32_t color;
};
struct VEC_OBJ {
    OBJ_HEADER head;
    int32_t layerCount;
    int16_t shownBlock;
    std::vector<uint8_t> layerMarks;
    int32_t color;
};
struct BFF_OBJ {
    OBJ_HEADER head;
    int32_t layerCount;
    int16_t shownBlock;
    std::vector<uint8_t> layerMarks;
    int32_t color;
};
