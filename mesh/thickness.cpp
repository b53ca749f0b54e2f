// thickness.cpp - wall thickness per facet (thickness.h).
#include "mesh/thickness.h"

#include <algorithm>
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

}  // namespace

int MeshThickness(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount, int threads,
                  std::vector<float>* out) {
    if (!out || triangles < 0 || (!v && triangles > 0)) return 1;
    std::unique_ptr<MESH_BVH, BvhFree> bvh(NewMeshBvh(v, triangles, marks, markCount, MARK_REMOVED));
    if (!bvh) return 1;
    try {
        out->assign(size_t(triangles), MESH_NO_WALL);
    } catch (const std::bad_alloc&) {
        EMF_REPORT(ERR_VIEW_NOMEM, "wall thickness");
        return 1;
    }
    const float nearHit = SizeOf(*bvh) * 1e-6f;
    const int parts = MeshThreads(threads, triangles);
    float* th = out->data();
    const MESH_BVH* tree = bvh.get();
    // Interleaved blocks: thin and thick regions of a part spread over the threads.
    constexpr size_t BLOCK = 4096;
    const size_t blocks = (size_t(triangles) + BLOCK - 1) / BLOCK;
    MeshRunParts(parts, [&](int part) {
        for (size_t blk = size_t(part); blk < blocks; blk += size_t(parts)) {
            const size_t hi = std::min(size_t(triangles), (blk + 1) * BLOCK);
            for (size_t f = blk * BLOCK; f < hi; f++) {
                if (marks && f < markCount && (marks[f] & MARK_REMOVED)) continue;
                const VERTEX* c = v + 3 * f;
                const double ex = c[1].x - c[0].x, ey = c[1].y - c[0].y, ez = c[1].z - c[0].z;
                const double gx = c[2].x - c[0].x, gy = c[2].y - c[0].y, gz = c[2].z - c[0].z;
                double nx = ey * gz - ez * gy, ny = ez * gx - ex * gz, nz = ex * gy - ey * gx;
                const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
                if (!(len > 0.0) || !std::isfinite(len)) continue;
                const float o[3] = {float((double(c[0].x) + c[1].x + c[2].x) / 3.0),
                                    float((double(c[0].y) + c[1].y + c[2].y) / 3.0),
                                    float((double(c[0].z) + c[1].z + c[2].z) / 3.0)};
                const float d[3] = {float(-nx / len), float(-ny / len), float(-nz / len)};
                MESH_HIT hit;
                if (MeshBvhRayCast(tree, o, d, nearHit, INFINITY, int32_t(f), &hit)) th[f] = hit.t;
            }
        }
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
    if (r.facet >= 0 && v) {
        const VERTEX* c = v + 3 * size_t(r.facet);
        r.at = VERTEX{float((double(c[0].x) + c[1].x + c[2].x) / 3.0), float((double(c[0].y) + c[1].y + c[2].y) / 3.0),
                      float((double(c[0].z) + c[1].z + c[2].z) / 3.0)};
    }
    return r;
}
