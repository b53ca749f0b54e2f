// cube.h - a closed cube for tests: side s from the origin, two outward-facing
// triangles per face, finished as a loaded STL object (normals, extents, figures).
#pragma once

#include "formats/scene.h"
#include "formats/stlobj.h"

inline STL_OBJ* NewClosedCube(float s, const char* name = "cube.stl", int stlType = 0) {
    STL_OBJ* o = NewSTLObj();
    const VERTEX c[8] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    static const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                 {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (const auto& t : f)
        for (int k : t) o->vertices.push_back(c[k]);
    o->normals.resize(12);
    o->head.extents = EXTENTS{0, s, 0, s, 0, s};
    SetObjectName(&o->head, name);
    FinishSTLobject(o, stlType, nullptr);
    return o;
}
