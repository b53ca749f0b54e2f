// bvh.cpp - the facet tree of bvh.h: a median-split build and a nearest-hit ray cast.
#include "mesh/bvh.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/tkerrors.h"

namespace {

// [SECTION] Build
// The facets are put in the order of their centroids' Morton codes (10 bits an axis
// over the centroids' box, ties by facet index) and the tree halves that order at each
// node: a sort and one pass, where a split along the longest axis at every node costs a
// pass over the node's facets per level.
struct BUILD {
    const VERTEX* v;
    std::vector<int32_t>* order;
    std::vector<MESH_BVH_NODE>* nodes;
    std::vector<uint32_t> code;  // Morton code of each entry of order
};

// Where order[lo, hi) splits: at the first entry with the highest bit in which the
// codes there differ (a split in space), or in the middle when they are all equal.
size_t SplitAt(const BUILD& b, size_t lo, size_t hi) {
    const uint32_t first = b.code[lo], last = b.code[hi - 1];
    if (first == last) return lo + (hi - lo) / 2;
    const uint32_t bit = 1u << (31 - __builtin_clz(first ^ last));
    const size_t at = size_t(std::partition_point(b.code.begin() + long(lo), b.code.begin() + long(hi),
                                                  [bit](uint32_t c) { return !(c & bit); }) -
                             b.code.begin());
    return at;
}

struct CHILD {
    float lo[3], hi[3];
    uint32_t ref, count;
};

// The subtree over order[lo, hi): a leaf, or a node appended (its children after it).
CHILD BuildNode(BUILD& b, size_t lo, size_t hi) {
    CHILD c{};
    if (hi - lo <= MESH_BVH_LEAF) {
        for (int a = 0; a < 3; a++) c.lo[a] = INFINITY, c.hi[a] = -INFINITY;
        for (size_t i = lo; i < hi; i++) {
            const VERTEX* v = b.v + 3 * size_t((*b.order)[i]);
            for (int k = 0; k < 3; k++) {
                const float p[3] = {v[k].x, v[k].y, v[k].z};
                for (int a = 0; a < 3; a++) {
                    c.lo[a] = std::min(c.lo[a], p[a]);
                    c.hi[a] = std::max(c.hi[a], p[a]);
                }
            }
        }
        c.ref = uint32_t(lo);
        c.count = uint32_t(hi - lo);
        return c;
    }
    const size_t self = b.nodes->size();
    b.nodes->push_back(MESH_BVH_NODE{});
    const size_t mid = SplitAt(b, lo, hi);
    const CHILD l = BuildNode(b, lo, mid);
    const CHILD r = BuildNode(b, mid, hi);
    MESH_BVH_NODE& n = (*b.nodes)[self];
    for (int a = 0; a < 3; a++) {
        n.lo[0][a] = l.lo[a], n.hi[0][a] = l.hi[a], n.lo[1][a] = r.lo[a], n.hi[1][a] = r.hi[a];
        c.lo[a] = std::min(l.lo[a], r.lo[a]);
        c.hi[a] = std::max(l.hi[a], r.hi[a]);
    }
    n.ref[0] = l.ref, n.count[0] = l.count, n.ref[1] = r.ref, n.count[1] = r.count;
    c.ref = uint32_t(self);
    c.count = 0;
    return c;
}

// x's low 10 bits spread to every third bit.
uint32_t Spread3(uint32_t x) {
    x &= 0x3ff;
    x = (x | (x << 16)) & 0x030000ff;
    x = (x | (x << 8)) & 0x0300f00f;
    x = (x | (x << 4)) & 0x030c30c3;
    x = (x | (x << 2)) & 0x09249249;
    return x;
}

bool Finite(const VERTEX& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

MESH_BVH* NewMeshBvh(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount,
                     uint8_t skipMask) {
    if ((!v && triangles > 0) || triangles < 0) return nullptr;
    MESH_BVH* bvh = new (std::nothrow) MESH_BVH;
    if (!bvh) {
        EMF_REPORT(ERR_VIEW_NOMEM, "facet tree");
        return nullptr;
    }
    try {
        BUILD b{v, &bvh->order, &bvh->nodes, {}};
        std::vector<float> centre;  // 3 per kept facet (sums of the corners)
        float cl[3] = {INFINITY, INFINITY, INFINITY}, ch[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (int32_t f = 0; f < triangles; f++) {
            const VERTEX* c = v + 3 * size_t(f);
            if (marks && size_t(f) < markCount && (marks[f] & skipMask)) continue;
            if (!Finite(c[0]) || !Finite(c[1]) || !Finite(c[2])) continue;
            bvh->order.push_back(f);
            const float p[3] = {c[0].x + c[1].x + c[2].x, c[0].y + c[1].y + c[2].y, c[0].z + c[1].z + c[2].z};
            for (int a = 0; a < 3; a++) {
                centre.push_back(p[a]);
                cl[a] = std::min(cl[a], p[a]);
                ch[a] = std::max(ch[a], p[a]);
            }
        }
        const size_t kept = bvh->order.size();
        std::vector<uint64_t> keys(kept);
        double scale[3];
        for (int a = 0; a < 3; a++) scale[a] = ch[a] > cl[a] ? 1023.0 / (double(ch[a]) - cl[a]) : 0.0;
        for (size_t i = 0; i < kept; i++) {
            uint32_t code = 0;
            for (int a = 0; a < 3; a++) {
                const double q = (double(centre[3 * i + size_t(a)]) - cl[a]) * scale[a];
                code |= Spread3(uint32_t(std::min(1023.0, std::max(0.0, q)))) << a;
            }
            keys[i] = uint64_t(code) << 32 | uint32_t(bvh->order[i]);
        }
        std::vector<float>().swap(centre);
        std::sort(keys.begin(), keys.end());
        b.code.resize(kept);
        for (size_t i = 0; i < kept; i++) bvh->order[i] = int32_t(uint32_t(keys[i])), b.code[i] = uint32_t(keys[i] >> 32);
        std::vector<uint64_t>().swap(keys);
        for (int a = 0; a < 3; a++) bvh->lo[a] = INFINITY, bvh->hi[a] = -INFINITY;
        if (kept) {
            bvh->nodes.reserve(kept / 2 + 1);
            const CHILD root = BuildNode(b, 0, kept);
            for (int a = 0; a < 3; a++) bvh->lo[a] = root.lo[a], bvh->hi[a] = root.hi[a];
        }
        bvh->tri.resize(9 * bvh->order.size());
        for (size_t i = 0; i < bvh->order.size(); i++) {
            const VERTEX* c = v + 3 * size_t(bvh->order[i]);
            float* t = &bvh->tri[9 * i];
            t[0] = c[0].x, t[1] = c[0].y, t[2] = c[0].z;
            t[3] = c[1].x - c[0].x, t[4] = c[1].y - c[0].y, t[5] = c[1].z - c[0].z;
            t[6] = c[2].x - c[0].x, t[7] = c[2].y - c[0].y, t[8] = c[2].z - c[0].z;
        }
    } catch (const std::bad_alloc&) {
        delete bvh;
        EMF_REPORT(ERR_VIEW_NOMEM, "facet tree");
        return nullptr;
    }
    return bvh;
}

MESH_BVH* NewMeshBvhOfObject(const STL_OBJ* obj, uint8_t skipMask) {
    if (!obj) return nullptr;
    return NewMeshBvh(obj->vertices.data(), obj->triangleCount(), obj->marks.data(), obj->marks.size(), skipMask);
}

void FreeMeshBvh(MESH_BVH* bvh) { delete bvh; }

// [SECTION] Casting
namespace {

// Entry distance of the ray into the box, or INFINITY when it misses it in
// (tmin, tmax].
inline float BoxEntry(const float lo[3], const float hi[3], const float o[3], const float inv[3], float tmin,
                      float tmax) {
    float t0 = tmin, t1 = tmax;
    for (int a = 0; a < 3; a++) {
        float n0 = (lo[a] - o[a]) * inv[a], n1 = (hi[a] - o[a]) * inv[a];
        if (n0 > n1) std::swap(n0, n1);
        // NaN (0 * inf, the ray in the box's plane) leaves the bound as it was.
        t0 = n0 > t0 ? n0 : t0;
        t1 = n1 < t1 ? n1 : t1;
    }
    return t0 <= t1 ? t0 : INFINITY;
}

// Moller-Trumbore on leaf entries [first, first + count), both sides; best is kept.
inline void LeafCast(const MESH_BVH* bvh, uint32_t first, uint32_t count, const float origin[3],
                     const float dir[3], float tmin, float tmax, int32_t skip, MESH_HIT* best) {
    const float* tri = bvh->tri.data();
    const int32_t* order = bvh->order.data();
    for (uint32_t i = first; i < first + count; i++) {
        const int32_t f = order[i];
        if (f == skip) continue;
        const float* t = tri + 9 * size_t(i);
        const float px = dir[1] * t[8] - dir[2] * t[7], py = dir[2] * t[6] - dir[0] * t[8],
                    pz = dir[0] * t[7] - dir[1] * t[6];
        const float det = t[3] * px + t[4] * py + t[5] * pz;
        if (det == 0.0f || !std::isfinite(det)) continue;
        const float id = 1.0f / det;
        const float sx = origin[0] - t[0], sy = origin[1] - t[1], sz = origin[2] - t[2];
        const float u = (sx * px + sy * py + sz * pz) * id;
        if (u < 0.0f || u > 1.0f) continue;
        const float qx = sy * t[5] - sz * t[4], qy = sz * t[3] - sx * t[5], qz = sx * t[4] - sy * t[3];
        const float w = (dir[0] * qx + dir[1] * qy + dir[2] * qz) * id;
        if (w < 0.0f || u + w > 1.0f) continue;
        const float d = (t[6] * qx + t[7] * qy + t[8] * qz) * id;
        if (!(d > tmin) || d > best->t) continue;
        if (d == best->t && (best->facet < 0 ? d >= tmax : f > best->facet)) continue;
        *best = MESH_HIT{f, d, u, w};
    }
}

}  // namespace

bool MeshBvhRayCast(const MESH_BVH* bvh, const float origin[3], const float dir[3], float tmin, float tmax,
                    int32_t skip, MESH_HIT* hit) {
    MESH_HIT best{-1, tmax, 0.0f, 0.0f};
    if (bvh && !bvh->order.empty()) {
        const float inv[3] = {1.0f / dir[0], 1.0f / dir[1], 1.0f / dir[2]};
        if (bvh->nodes.empty()) {
            LeafCast(bvh, 0, uint32_t(bvh->order.size()), origin, dir, tmin, tmax, skip, &best);
        } else if (BoxEntry(bvh->lo, bvh->hi, origin, inv, tmin, tmax) < INFINITY) {
            uint32_t stack[128];
            float entry[128];  // where the ray enters each stacked node's box
            int top = 0;
            stack[top] = 0, entry[top++] = tmin;
            const MESH_BVH_NODE* nodes = bvh->nodes.data();
            while (top > 0) {
                --top;
                if (entry[top] > best.t) continue;  // a nearer hit was found meanwhile
                const MESH_BVH_NODE& n = nodes[stack[top]];
                float t[2];
                for (int c = 0; c < 2; c++) {
                    t[c] = BoxEntry(n.lo[c], n.hi[c], origin, inv, tmin, best.t);
                    // Leaves are tried at once; nodes go on the stack.
                    if (t[c] < INFINITY && n.count[c]) {
                        LeafCast(bvh, n.ref[c], n.count[c], origin, dir, tmin, tmax, skip, &best);
                        t[c] = INFINITY;
                    }
                }
                if (top + 2 > 128) break;  // deeper than 30 code bits and 31 halvings go
                // The nearer child on top of the stack.
                const int nearer = t[1] < t[0] ? 1 : 0, farther = 1 - nearer;
                if (t[farther] < INFINITY) stack[top] = n.ref[farther], entry[top++] = t[farther];
                if (t[nearer] < INFINITY) stack[top] = n.ref[nearer], entry[top++] = t[nearer];
            }
        }
    }
    if (hit) *hit = best;
    return best.facet >= 0;
}
