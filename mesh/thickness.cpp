// thickness.cpp - wall thickness per facet (thickness.h).
#include "mesh/thickness.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "base/tkerrors.h"
#include "mesh/bvh.h"
#include "mesh/meshwork.h"

namespace {

struct BvhFree {
    void operator()(MESH_BVH* b) const { FreeMeshBvh(b); }
};

// The facets' size: the largest extent of their corners (finite ones).
float SizeOf(const MESH_BVH& bvh) {
    if (bvh.order.empty()) return 0.0f;
    return std::max({bvh.hi[0] - bvh.lo[0], bvh.hi[1] - bvh.lo[1], bvh.hi[2] - bvh.lo[2]});
}


// The ray of facet f: from its centroid along its inward unit normal. False for a
// degenerate facet or one with a non-finite corner.
inline bool FacetRay(const VERTEX* v, size_t f, float o[3], float d[3]) {
    const VERTEX* c = v + 3 * f;
    const double ex = c[1].x - c[0].x, ey = c[1].y - c[0].y, ez = c[1].z - c[0].z;
    const double gx = c[2].x - c[0].x, gy = c[2].y - c[0].y, gz = c[2].z - c[0].z;
    double nx = ey * gz - ez * gy, ny = ez * gx - ex * gz, nz = ex * gy - ey * gx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0.0) || !std::isfinite(len)) return false;
    o[0] = float((double(c[0].x) + c[1].x + c[2].x) / 3.0);
    o[1] = float((double(c[0].y) + c[1].y + c[2].y) / 3.0);
    o[2] = float((double(c[0].z) + c[1].z + c[2].z) / 3.0);
    d[0] = float(-nx / len), d[1] = float(-ny / len), d[2] = float(-nz / len);
    return true;
}

VERTEX CentroidOf(const VERTEX* v, int32_t f) {
    const VERTEX* c = v + 3 * size_t(f);
    return VERTEX{float((double(c[0].x) + c[1].x + c[2].x) / 3.0), float((double(c[0].y) + c[1].y + c[2].y) / 3.0),
                  float((double(c[0].z) + c[1].z + c[2].z) / 3.0)};
}

// The tree over the facets kept and the distance under which a hit is a neighbour.
struct CASTING {
    std::unique_ptr<MESH_BVH, BvhFree> bvh;
    float nearHit;
};

bool StartCasting(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount, CASTING* c) {
    c->bvh.reset(NewMeshBvh(v, triangles, marks, markCount, MARK_REMOVED));
    if (!c->bvh) return false;
    c->nearHit = SizeOf(*c->bvh) * 1e-6f;
    return true;
}

// fn(part, f, o, d) for every facet of the tree with a ray, over `parts` threads in
// interleaved blocks of the tree's leaf order: neighbouring rays then walk mostly the
// same nodes whatever order the file has its facets in (twice as fast on a shuffled
// part), and thin and thick regions of a part spread over the threads.
template <class F>
void ForEachRay(const VERTEX* v, const MESH_BVH& bvh, int parts, F&& fn) {
    constexpr size_t BLOCK = 4096;
    const int32_t* order = bvh.order.data();
    const size_t kept = bvh.order.size(), blocks = (kept + BLOCK - 1) / BLOCK;
    MeshRunParts(parts, [&](int part) {
        for (size_t blk = size_t(part); blk < blocks; blk += size_t(parts)) {
            const size_t hi = std::min(kept, (blk + 1) * BLOCK);
            for (size_t i = blk * BLOCK; i < hi; i++) {
                const size_t f = size_t(order[i]);
                float o[3], d[3];
                if (FacetRay(v, f, o, d)) fn(part, f, o, d);
            }
        }
    });
}

// The least (thickness, facet) taken, the lower facet on a tie; with its count of
// facets, one a thread and a cache line each.
struct alignas(64) LEAST {
    float t = MESH_NO_WALL;
    int32_t facet = -1;
    int64_t count = 0;
    void Take(float u, int32_t f) {
        if (u < t || (u == t && f >= 0 && (facet < 0 || f < facet))) t = u, facet = f;
    }
};

}  // namespace

int MeshThickness(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount, int threads,
                  std::vector<float>* out) {
    if (!out || triangles < 0 || (!v && triangles > 0)) return 1;
    CASTING cast;
    if (!StartCasting(v, triangles, marks, markCount, &cast)) return 1;
    try {
        out->assign(size_t(triangles), MESH_NO_WALL);
    } catch (const std::bad_alloc&) {
        EMF_REPORT(ERR_VIEW_NOMEM, "wall thickness");
        return 1;
    }
    float* th = out->data();
    const MESH_BVH* tree = cast.bvh.get();
    const float nearHit = cast.nearHit;
    ForEachRay(v, *tree, MeshThreads(threads, triangles),
               [&](int, size_t f, const float o[3], const float d[3]) {
                   MESH_HIT hit;
                   if (MeshBvhRayCast(tree, o, d, nearHit, INFINITY, int32_t(f), &hit)) th[f] = hit.t;
               });
    return 0;
}

int MeshThicknessOfObject(const STL_OBJ* obj, int threads, std::vector<float>* out) {
    if (!obj) return 1;
    return MeshThickness(obj->vertices.data(), obj->triangleCount(), obj->marks.data(), obj->marks.size(), threads,
                         out);
}

MESH_THIN MeshThinWalls(const std::vector<float>& thickness, const VERTEX* v, float minimum) {
    MESH_THIN r{0, MESH_NO_WALL, -1, VERTEX{0, 0, 0}};
    for (size_t f = 0; f < thickness.size(); f++) {
        const float t = thickness[f];
        if (t < minimum) r.facets++;
        if (t < r.thinnest) r.thinnest = t, r.facet = int32_t(f);
    }
    if (r.facet >= 0 && v) r.at = CentroidOf(v, r.facet);
    return r;
}

int MeshThinWallsOf(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount, float minimum,
                    bool thinnestOfAll, int threads, MESH_THIN* out) {
    if (!out || triangles < 0 || (!v && triangles > 0)) return 1;
    CASTING cast;
    if (!StartCasting(v, triangles, marks, markCount, &cast)) return 1;
    const MESH_BVH* tree = cast.bvh.get();
    const float nearHit = cast.nearHit;
    const int parts = MeshThreads(threads, triangles);
    std::vector<LEAST> least(static_cast<size_t>(parts));
    // Each ray no farther than the minimum: hits in (nearHit, minimum) are the walls
    // thinner than it, and the walk passes over every box beyond.
    ForEachRay(v, *tree, parts, [&](int part, size_t f, const float o[3], const float d[3]) {
        MESH_HIT hit;
        if (MeshBvhRayCast(tree, o, d, nearHit, minimum, int32_t(f), &hit)) {
            least[size_t(part)].count++;
            least[size_t(part)].Take(hit.t, int32_t(f));
        }
    });
    MESH_THIN r{0, MESH_NO_WALL, -1, VERTEX{0, 0, 0}};
    LEAST all;
    for (int p = 0; p < parts; p++) r.facets += least[size_t(p)].count, all.Take(least[size_t(p)].t, least[size_t(p)].facet);
    if (r.facets == 0 && thinnestOfAll) {
        // No wall below the minimum: the thinnest of all, each ray cast no farther than
        // the thinnest found so far by any thread (up to and including it, so that the
        // lowest facet of equal ones is found whichever thread meets it first).
        std::atomic<float> bound{MESH_NO_WALL};
        ForEachRay(v, *tree, parts, [&](int part, size_t f, const float o[3], const float d[3]) {
            const float limit = std::nextafter(bound.load(std::memory_order_relaxed), INFINITY);
            MESH_HIT hit;
            if (!MeshBvhRayCast(tree, o, d, nearHit, limit, int32_t(f), &hit)) return;
            least[size_t(part)].Take(hit.t, int32_t(f));
            float seen = bound.load(std::memory_order_relaxed);
            while (hit.t < seen && !bound.compare_exchange_weak(seen, hit.t, std::memory_order_relaxed)) {
            }
        });
        for (int p = 0; p < parts; p++) all.Take(least[size_t(p)].t, least[size_t(p)].facet);
    }
    r.thinnest = all.t;
    r.facet = all.facet;
    if (r.facet >= 0 && v) r.at = CentroidOf(v, r.facet);
    *out = r;
    return 0;
}

int MeshThinWallsOfObject(const STL_OBJ* obj, float minimum, bool thinnestOfAll, int threads, MESH_THIN* out) {
    if (!obj) return 1;
    return MeshThinWallsOf(obj->vertices.data(), obj->triangleCount(), obj->marks.data(), obj->marks.size(), minimum,
                           thinnestOfAll, threads, out);
}
