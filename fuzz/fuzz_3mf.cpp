// fuzz_3mf.cpp - the 3MF reader over arbitrary bytes: 3MF packages (zip, XML) through lib3mf.
#include "fuzz/fuzz_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzMeshReader(MESH_3MF, data, size); }
