// thickness.h - wall thickness per facet: from each facet's centroid along its inward
// normal (the reverse of its winding's cross product) to the first other facet the
// ray crosses, found over a facet tree (mesh/bvh.h). Both sides of the facet hit
// count. A facet whose ray leaves the part without crossing anything (an open part, a
// facet of a shell turned inside out), a degenerate facet, one with a non-finite
// corner and one marked removed get MESH_NO_WALL. Hits nearer than a millionth of the
// part's size are taken as the facet's own neighbours and passed over.
//
// Threads: the facets split into parts (meshes under 20000 facets stay on one thread);
// every facet's value depends only on the tree and its own ray, so the result is the
// same for any thread count. About 4 bytes per facet for the result and the tree's 60.
// Errors: out of memory is reported (ERR_VIEW_NOMEM) and the function returns non-zero.
// Depends on: mesh/bvh.h, formats/scene.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "formats/scene.h"

constexpr float MESH_NO_WALL = INFINITY;  // no wall found along the facet's inward normal

// Thickness of each of `triangles` facets (v[3 * f + k]) in model units into out;
// facets f < markCount with MARK_REMOVED in marks[f] are left out (marks may be null).
// threads 0: the machine's cores. 0 on success.
int MeshThickness(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount, int threads,
                  std::vector<float>* out);
int MeshThicknessOfObject(const STL_OBJ* obj, int threads, std::vector<float>* out);

// The facets below a minimum wall.
struct MESH_THIN {
    int64_t facets;   // facets thinner than the minimum
    float thinnest;   // the least thickness of any facet, MESH_NO_WALL when none has one
    int32_t facet;    // the facet it belongs to (the lowest index on a tie), -1 for none
    VERTEX at;        // that facet's centroid
};
// Sums thickness (one per facet of v) against minimum (model units); facets whose
// thickness is below it count.
MESH_THIN MeshThinWalls(const std::vector<float>& thickness, const VERTEX* v, float minimum);
