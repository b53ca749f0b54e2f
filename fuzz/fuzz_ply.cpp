// fuzz_ply.cpp - the PLY reader over arbitrary bytes: PLY headers, ASCII and binary bodies through assimp.
#include "fuzz/fuzz_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzMeshReader(MESH_PLY, data, size); }
