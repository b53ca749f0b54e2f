// fuzz_mesh.h - the body of the 3MF, OBJ and PLY targets: ReadMeshBytes over arbitrary
// bytes of one format.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/meshio.h"
#include "formats/stlobj.h"
#include "fuzz/fuzz_silent.h"

// A refusal is reported and makes nothing; what loads is whole triangles with finite
// extents and one normal per triangle.
static inline int FuzzMeshReader(MESH_FORMAT format, const uint8_t* data, size_t size) {
    FuzzQuiet();
    std::vector<STL_OBJ*> objs;
    const int r = ReadMeshBytes(format, data, size, "fuzz.mesh", nullptr, &objs);
    if (r != 0 && !objs.empty()) abort();
    if (r == 0 && objs.empty()) abort();
    for (STL_OBJ* o : objs) {
        FuzzCheckOutcome(r, o->head.extents);
        if (o->vertices.empty() || o->vertices.size() % 3 != 0 || o->normals.size() * 3 != o->vertices.size())
            abort();
        FreeSTLObj(o);
    }
    if (r != 0) FuzzCheckOutcome(r, EXTENTS{});
    return 0;
}
