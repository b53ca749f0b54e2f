// thickness.h - wall thickness per facet: from each facet's centroid along its inward
// normal (the reverse of its winding's cross product) to the first other facet the
// ray crosses, found over a facet tree (mesh/bvh.h). Both sides of the facet hit
// count. A facet whose ray leaves the part without crossing anything (an open part, a
// facet of a shell turned inside out), a degenerate facet, one with a non-finite
// corner and one marked removed get MESH_NO_WALL. Hits nearer than a millionth of the
// part's size are taken as the facet's own neighbours and passed over.
//
// Threads: the facets split into parts (meshes under 20000 facets stay on one thread);
// every facet's value depends only on its own ray (the nearest crossing, whatever the
// tree's shape), so the result is the same for any thread count. About 4 bytes per
// facet for the result and the tree's 56 (its build briefly needs 32 more).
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
// The same without the thickness of every facet: each ray is cast no farther than the
// minimum, so the walk passes over every box beyond it (on a part with few thin walls a
// fraction of MeshThickness's work). The result is MeshThinWalls's of the full
// thickness whenever some facet is thinner than the minimum. When none is, thinnest,
// facet and at are those of the whole part with thinnestOfAll (a second pass, each ray
// cast no farther than the thinnest wall found so far: about the cost of
// MeshThickness on a part of even walls), else MESH_NO_WALL, -1 and 0. 0 on success.
int MeshThinWallsOf(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount, float minimum,
                    bool thinnestOfAll, int threads, MESH_THIN* out);
int MeshThinWallsOfObject(const STL_OBJ* obj, float minimum, bool thinnestOfAll, int threads, MESH_THIN* out);
