// fuzz_obj.cpp - the OBJ reader over arbitrary bytes: OBJ text through assimp.
#include "fuzz/fuzz_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzMeshReader(MESH_OBJ, data, size); }
