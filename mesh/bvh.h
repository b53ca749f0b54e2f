// bvh.h - a bounding volume hierarchy over the facets of one mesh, for casting rays:
// the wall thickness (mesh/thickness.h) and picking points on a part.
//
// Build. Top down, each run of facets split by the surface area heuristic over planes
// binned along the longest axis of their box centres, until a leaf of at most
// MESH_BVH_LEAF facets costs less than a split (runs of equal centres are halved;
// below 64 levels runs are halved at their median, which bounds the depth). The two
// halves of the root build on two threads when there are two cores; the result depends
// only on the input. Facets with a skip mark (MARK_REMOVED, for instance) and facets
// with a non-finite corner are left out. The tree keeps a copy of each facet's first
// corner and two edges (36 bytes per facet) in leaf order, and 64 bytes per inner node
// (about a third of a node per facet): about 60 bytes per facet in all, and 40 more
// while it is built; it does not keep the caller's vertices. SSE2 is assumed (x86-64).
//
// Casting. MeshBvhRayCast finds the nearest facet the ray origin + t * dir crosses for
// t in (tmin, tmax), both sides of a facet counting; ties go to the lower facet index,
// so the answer does not depend on the order the tree is walked. Any number of threads
// may cast on one tree at once.
// Errors: out of memory is reported through EMF_REPORT (ERR_VIEW_NOMEM) and the builder
// returns null. Depends on: formats/scene.h (VERTEX, marks), base/tkerrors.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/scene.h"

constexpr uint32_t MESH_BVH_LEAF = 4;  // most facets in a leaf

// An inner node holds both children's boxes, so that one step of a walk reads one
// 64-byte line and tests both boxes at once. An axis's four values are child 0's low,
// child 1's low, child 0's high and child 1's high bound (of their facets' corners). A
// child is a node (count 0: ref is its index) or a leaf (count facets from entry ref of
// `order`).
struct alignas(64) MESH_BVH_NODE {
    float box[3][4];  // by axis: lo0, lo1, hi0, hi1
    uint32_t ref[2];
    uint32_t count[2];
};

struct MESH_BVH {
    std::vector<MESH_BVH_NODE> nodes;  // node 0 is the root; none when every facet kept
                                       // is in one leaf (at most MESH_BVH_LEAF)
    std::vector<int32_t> order;        // facet index of each leaf entry
    std::vector<float> tri;            // 9 per leaf entry: corner 0, edge 0->1, edge 0->2
    float lo[3], hi[3];                // box of every facet kept (lo > hi: none)
};

struct MESH_HIT {
    int32_t facet;  // facet index, -1 for none
    float t;        // distance along the ray in units of |dir|
    float u, v;     // barycentric weights of corners 1 and 2 at the hit
};

// A tree over `triangles` facets (v[3 * f + k]); facets f < markCount with
// (marks[f] & skipMask) != 0 are left out (marks may be null). Null on failure.
MESH_BVH* NewMeshBvh(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount,
                     uint8_t skipMask);
MESH_BVH* NewMeshBvhOfObject(const STL_OBJ* obj, uint8_t skipMask);
void FreeMeshBvh(MESH_BVH* bvh);  // null allowed

// The nearest crossing of the ray in (tmin, tmax), facet `skip` left out (-1: none).
// True when there is one; hit->facet is -1 otherwise.
bool MeshBvhRayCast(const MESH_BVH* bvh, const float origin[3], const float dir[3], float tmin, float tmax,
                    int32_t skip, MESH_HIT* hit);
