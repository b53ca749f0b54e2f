// bvh.cpp - the facet tree of bvh.h: a binned surface-area build and a nearest-hit ray cast.
#include "mesh/bvh.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include <emmintrin.h>  // SSE2: every x86-64

#include "base/tkerrors.h"
#include "mesh/meshwork.h"

namespace {

// [SECTION] Build
// Top-down over the facets' boxes, each node split where the surface area heuristic
// is least among BINS - 1 planes across the longest axis of its facets' centres: a walk
// steps into a child about in proportion to its box's area, so small children and few
// facets in the large ones mean fewer boxes and facets tried per ray (on a torus of a
// million facets 43 nodes and 5 facets a ray, against 64 and 12 for halving the
// centroids' Morton order). The two halves of the root build on two threads when there are two
// cores; each half's nodes are numbered on their own and put together after, so the
// tree is the same either way.
constexpr int BINS = 8;  // 16 gave no better trees on the parts measured, and a slower build
// A step into a node against a facet test: at 3 leaves fill to about three facets and
// there are a third as many nodes as facets (0.57 at 1), for the same speed.
constexpr float COST_NODE = 3.0f, COST_FACET = 1.0f;
constexpr int SAH_DEPTH = 64;  // deeper runs are halved at their median: the walk's stack
                               // stays within 64 + 31 levels

// A box in SSE lanes x, y, z (w unused).
struct BOX {
    __m128 lo, hi;
    void Empty() { lo = _mm_set1_ps(INFINITY), hi = _mm_set1_ps(-INFINITY); }
    void Grow(__m128 l, __m128 h) { lo = _mm_min_ps(lo, l), hi = _mm_max_ps(hi, h); }
    void Grow(const BOX& b) { Grow(b.lo, b.hi); }
    float Half() const {  // half the surface area; 0 for an empty box
        alignas(16) float d[4];
        _mm_store_ps(d, _mm_sub_ps(hi, lo));
        return d[0] >= 0.0f ? d[0] * d[1] + d[1] * d[2] + d[2] * d[0] : 0.0f;
    }
};

// A facet's box (its centre, lo + hi doubled, places it), its entry of order in the w
// lane of lo (as bits). The build moves these themselves: indices into them would send
// each pass over a run to memory in no order.
typedef BOX PRIM;

inline int32_t EntryOf(const PRIM& p) { return _mm_cvtsi128_si32(_mm_shuffle_epi32(_mm_castps_si128(p.lo), 3)); }

struct CHILD {
    float lo[3], hi[3];
    uint32_t ref, count;
};

struct BUILD {
    PRIM* prim;                         // being arranged into leaf order
    std::vector<MESH_BVH_NODE>* nodes;  // this subtree's, numbered from 0
};

CHILD ChildOf(const BOX& box, uint32_t ref, uint32_t count) {
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, box.lo), _mm_store_ps(h, box.hi);
    return CHILD{{l[0], l[1], l[2]}, {h[0], h[1], h[2]}, ref, count};
}

inline __m128 CentreOf(const PRIM& p) { return _mm_add_ps(p.lo, p.hi); }

// The boxes of prim[lo, hi) and of their centres.
void BoxesOf(const PRIM* prim, size_t lo, size_t hi, BOX* box, BOX* centres) {
    box->Empty(), centres->Empty();
    for (size_t i = lo; i < hi; i++) {
        box->Grow(prim[i]);
        const __m128 c = CentreOf(prim[i]);
        centres->Grow(c, c);
    }
}

// Where prim[lo, hi) (box: their box, cb: their centres') splits, the run arranged so,
// with the halves' boxes in lb and rb and their centres' in lcb and rcb; hi when a leaf
// costs less (only for runs of up to MESH_BVH_LEAF facets).
size_t SplitAt(const BUILD& b, size_t lo, size_t hi, const BOX& box, const BOX& cb, int depth, BOX* lb, BOX* rb,
               BOX* lcb, BOX* rcb) {
    const size_t count = hi - lo;
    PRIM* prim = b.prim;
    alignas(16) float cl[4], ext[4];
    _mm_store_ps(cl, cb.lo);
    _mm_store_ps(ext, _mm_sub_ps(cb.hi, cb.lo));
    if (!(ext[0] > 0.0f) && !(ext[1] > 0.0f) && !(ext[2] > 0.0f)) {
        if (count <= MESH_BVH_LEAF) return hi;
        // Every centre the same: halve the run.
        const size_t mid = lo + count / 2;
        BoxesOf(prim, lo, mid, lb, lcb);
        BoxesOf(prim, mid, hi, rb, rcb);
        return mid;
    }
    if (depth >= SAH_DEPTH) {
        if (count <= MESH_BVH_LEAF) return hi;
        // Halve at the median along the longest axis.
        const int a = ext[0] >= ext[1] && ext[0] >= ext[2] ? 0 : ext[1] >= ext[2] ? 1 : 2;
        const size_t mid = lo + count / 2;
        auto key = [a](const PRIM& e) {
            alignas(16) float c[4];
            _mm_store_ps(c, _mm_add_ps(e.lo, e.hi));
            return c[a];
        };
        std::nth_element(prim + lo, prim + mid, prim + hi, [&](const PRIM& x, const PRIM& y) {
            return key(x) < key(y) || (key(x) == key(y) && EntryOf(x) < EntryOf(y));
        });
        BoxesOf(prim, lo, mid, lb, lcb);
        BoxesOf(prim, mid, hi, rb, rcb);
        return mid;
    }
    // Planes across the longest axis of the centres' box only: the other two would
    // triple the build for trees hardly better.
    const int a = ext[0] >= ext[1] && ext[0] >= ext[2] ? 0 : ext[1] >= ext[2] ? 1 : 2;
    const float ba = cl[a], sa = float(BINS) * 0.9999f / ext[a];
    // Two sets of bins, even and odd entries: neighbours in a run mostly fall in one
    // bin, and one set would make each update wait for the one before.
    BOX bins[2][BINS];
    uint32_t n[2][BINS] = {};
    for (int h = 0; h < 2; h++)
        for (BOX& x : bins[h]) x.Empty();
    auto binOf = [a, ba, sa](const PRIM& p) {
        alignas(16) float c[4];
        _mm_store_ps(c, _mm_add_ps(p.lo, p.hi));
        return std::min(BINS - 1, int((c[a] - ba) * sa));
    };
    size_t i = lo;
    for (; i + 1 < hi; i += 2) {
        const int k0 = binOf(prim[i]), k1 = binOf(prim[i + 1]);
        n[0][k0]++, bins[0][k0].Grow(prim[i]);
        n[1][k1]++, bins[1][k1].Grow(prim[i + 1]);
    }
    if (i < hi) {
        const int k = binOf(prim[i]);
        n[0][k]++, bins[0][k].Grow(prim[i]);
    }
    for (int k = 0; k < BINS; k++) n[0][k] += n[1][k], bins[0][k].Grow(bins[1][k]);
    float bestCost = INFINITY;
    int bestBin = -1;
    {
        // Areas of everything right of each plane, then a sweep from the left.
        float right[BINS];
        uint32_t rightN[BINS];
        BOX acc;
        acc.Empty();
        uint32_t rn = 0;
        for (int k = BINS - 1; k > 0; k--) {
            acc.Grow(bins[0][k]);
            rn += n[0][k];
            right[k] = acc.Half(), rightN[k] = rn;
        }
        acc.Empty();
        uint32_t ln = 0;
        for (int k = 1; k < BINS; k++) {
            acc.Grow(bins[0][k - 1]);
            ln += n[0][k - 1];
            if (!ln || !rightN[k]) continue;
            const float cost = acc.Half() * float(ln) + right[k] * float(rightN[k]);
            if (cost < bestCost) bestCost = cost, bestBin = k;
        }
    }
    if (count <= MESH_BVH_LEAF) {
        const float area = box.Half();
        const float leaf = COST_FACET * float(count);
        const float split =
            bestBin < 0 ? INFINITY : COST_NODE + COST_FACET * (area > 0.0f ? bestCost / area : 0.0f);
        if (leaf <= split) return hi;
    }
    if (bestBin < 0) {  // every centre in one bin (rounding): halve the run
        const size_t mid = lo + count / 2;
        BoxesOf(prim, lo, mid, lb, lcb);
        BoxesOf(prim, mid, hi, rb, rcb);
        return mid;
    }
    lb->Empty(), rb->Empty();
    for (int k = 0; k < BINS; k++) (k < bestBin ? lb : rb)->Grow(bins[0][k]);
    // Left of the plane to the front; the halves' centre boxes on the way.
    lcb->Empty(), rcb->Empty();
    PRIM *l = prim + lo, *r = prim + hi;
    for (;;) {
        while (l < r && binOf(*l) < bestBin) lcb->Grow(CentreOf(*l), CentreOf(*l)), l++;
        while (l < r && binOf(r[-1]) >= bestBin) r--, rcb->Grow(CentreOf(*r), CentreOf(*r));
        if (l >= r) break;
        std::swap(*l, r[-1]);
        lcb->Grow(CentreOf(*l), CentreOf(*l)), l++;
        r--, rcb->Grow(CentreOf(*r), CentreOf(*r));
    }
    return size_t(l - prim);
}

void SetNode(MESH_BVH_NODE& n, const CHILD& l, const CHILD& r) {
    for (int a = 0; a < 3; a++)
        n.box[a][0] = l.lo[a], n.box[a][1] = r.lo[a], n.box[a][2] = l.hi[a], n.box[a][3] = r.hi[a];
    n.ref[0] = l.ref, n.count[0] = l.count, n.ref[1] = r.ref, n.count[1] = r.count;
}

// The subtree over prim[lo, hi) (box and cb as for SplitAt): a leaf, or a node appended
// (its children after it). split: the two halves on two threads (the root only).
CHILD BuildNode(BUILD& b, size_t lo, size_t hi, const BOX& box, const BOX& cb, int depth, bool split) {
    BOX lb, rb, lcb, rcb;
    const size_t mid = SplitAt(b, lo, hi, box, cb, depth, &lb, &rb, &lcb, &rcb);
    if (mid == hi) return ChildOf(box, uint32_t(lo), uint32_t(hi - lo));
    const size_t self = b.nodes->size();
    b.nodes->push_back(MESH_BVH_NODE{});
    CHILD l, r;
    if (split) {
        std::vector<MESH_BVH_NODE> right;
        right.reserve((hi - mid) / 3 + 16);
        BUILD rbuild{b.prim, &right};
        std::exception_ptr failed;
        std::thread t;
        bool threaded = true;
        try {
            t = std::thread([&] {
                try {
                    r = BuildNode(rbuild, mid, hi, rb, rcb, depth + 1, false);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            threaded = false;
        }
        try {
            l = BuildNode(b, lo, mid, lb, lcb, depth + 1, false);
        } catch (...) {
            if (threaded) t.join();
            throw;
        }
        if (threaded) t.join();
        else r = BuildNode(rbuild, mid, hi, rb, rcb, depth + 1, false);
        if (failed) std::rethrow_exception(failed);
        // The right half's nodes go after the left's.
        const uint32_t offset = uint32_t(b.nodes->size());
        for (MESH_BVH_NODE& n : right)
            for (int c = 0; c < 2; c++)
                if (!n.count[c]) n.ref[c] += offset;
        if (!r.count) r.ref += offset;
        b.nodes->insert(b.nodes->end(), right.begin(), right.end());
    } else {
        l = BuildNode(b, lo, mid, lb, lcb, depth + 1, false);
        r = BuildNode(b, mid, hi, rb, rcb, depth + 1, false);
    }
    SetNode((*b.nodes)[self], l, r);
    return ChildOf(box, uint32_t(self), 0);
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
        std::vector<PRIM> prim;
        for (int32_t f = 0; f < triangles; f++) {
            const VERTEX* c = v + 3 * size_t(f);
            if (marks && size_t(f) < markCount && (marks[f] & skipMask)) continue;
            if (!Finite(c[0]) || !Finite(c[1]) || !Finite(c[2])) continue;
            bvh->order.push_back(f);
        }
        const size_t kept = bvh->order.size();
        prim.resize(kept);
        BOX all, centres;
        all.Empty(), centres.Empty();
        for (size_t i = 0; i < kept; i++) {
            const VERTEX* c = v + 3 * size_t(bvh->order[i]);
            const __m128 p0 = _mm_setr_ps(c[0].x, c[0].y, c[0].z, 0.0f), p1 = _mm_setr_ps(c[1].x, c[1].y, c[1].z, 0.0f),
                         p2 = _mm_setr_ps(c[2].x, c[2].y, c[2].z, 0.0f);
            prim[i].lo = _mm_min_ps(_mm_min_ps(p0, p1), p2);
            prim[i].hi = _mm_max_ps(_mm_max_ps(p0, p1), p2);
            all.Grow(prim[i]);
            const __m128 centre = CentreOf(prim[i]);
            centres.Grow(centre, centre);
            const __m128i w = _mm_shuffle_epi32(_mm_cvtsi32_si128(int32_t(i)), 0);  // i in every lane
            const __m128 wMask = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
            prim[i].lo = _mm_or_ps(_mm_andnot_ps(wMask, prim[i].lo), _mm_and_ps(wMask, _mm_castsi128_ps(w)));
        }
        for (int a = 0; a < 3; a++) bvh->lo[a] = INFINITY, bvh->hi[a] = -INFINITY;
        if (kept) {
            bvh->nodes.reserve(kept / 3 + 16);  // about what the costs give
            BUILD b{prim.data(), &bvh->nodes};
            const CHILD root = BuildNode(b, 0, kept, all, centres, 0, MeshThreads(0, int64_t(kept)) > 1);
            for (int a = 0; a < 3; a++) bvh->lo[a] = root.lo[a], bvh->hi[a] = root.hi[a];
            if (root.count) bvh->nodes.clear();  // one leaf: no nodes
        }
        std::vector<int32_t> leafOrder(kept);
        for (size_t i = 0; i < kept; i++) leafOrder[i] = bvh->order[size_t(EntryOf(prim[i]))];
        std::vector<PRIM>().swap(prim);
        bvh->order.swap(leafOrder);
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

// Both children's entry distances (BoxEntry's, bounds and NaN rules included: a max or
// min of SSE is "a > b ? a : b" or "a < b ? a : b", as written there).
struct RAY4 {
    __m128 ox, oy, oz, ix, iy, iz, tmin;
};
inline RAY4 Ray4(const float origin[3], const float inv[3], float tmin) {
    return RAY4{_mm_set1_ps(origin[0]), _mm_set1_ps(origin[1]), _mm_set1_ps(origin[2]), _mm_set1_ps(inv[0]),
                _mm_set1_ps(inv[1]), _mm_set1_ps(inv[2]), _mm_set1_ps(tmin)};
}
// Bit c set when the ray enters child c's box in (tmin, tmax]; where in t (lanes 0, 1).
inline int NodeEntries(const MESH_BVH_NODE& n, const RAY4& r, float tmax, __m128* t) {
    // Lanes 0 and 1: the children's low planes, 2 and 3 their high ones. The swap
    // "if (n0 > n1)": near = n0 > n1 ? n1 : n0, far = n0 > n1 ? n0 : n1.
    const __m128 x = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.box[0]), r.ox), r.ix);
    const __m128 y = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.box[1]), r.oy), r.iy);
    const __m128 z = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.box[2]), r.oz), r.iz);
    const __m128 xs = _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 ys = _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 zs = _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 0, 3, 2));
    __m128 t0 = _mm_max_ps(_mm_min_ps(xs, x), r.tmin);
    __m128 t1 = _mm_min_ps(_mm_max_ps(x, xs), _mm_set1_ps(tmax));
    t0 = _mm_max_ps(_mm_min_ps(ys, y), t0);
    t1 = _mm_min_ps(_mm_max_ps(y, ys), t1);
    t0 = _mm_max_ps(_mm_min_ps(zs, z), t0);
    t1 = _mm_min_ps(_mm_max_ps(z, zs), t1);
    *t = t0;
    return _mm_movemask_ps(_mm_cmple_ps(t0, t1)) & 3;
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
        // Boxes are tried a little past the best hit so far: the entry into a box and the
        // distance to a facet in it are rounded apart (by up to some units in the last
        // place of the coordinates and of the distance), and a box passed over for that
        // would lose a facet nearer than the limit.
        float coords = 0.0f;
        for (int a = 0; a < 3; a++) coords = std::max({coords, std::fabs(bvh->lo[a]), std::fabs(bvh->hi[a])});
        const float slack = coords * 1e-6f;
        auto reach = [slack](float t) { return t + (slack + std::fabs(t) * 1e-6f); };
        if (bvh->nodes.empty()) {
            LeafCast(bvh, 0, uint32_t(bvh->order.size()), origin, dir, tmin, tmax, skip, &best);
        } else if (BoxEntry(bvh->lo, bvh->hi, origin, inv, tmin, reach(tmax)) < INFINITY) {
            const RAY4 ray = Ray4(origin, inv, tmin);
            uint32_t stack[128];
            float entry[128];  // where the ray enters each stacked node's box
            int top = 0;
            stack[top] = 0, entry[top++] = tmin;
            const MESH_BVH_NODE* nodes = bvh->nodes.data();
            while (top > 0) {
                --top;
                if (entry[top] > reach(best.t)) continue;  // a nearer hit was found meanwhile
                const MESH_BVH_NODE& n = nodes[stack[top]];
                __m128 tv;
                int in = NodeEntries(n, ray, reach(best.t), &tv);
                if (!in) continue;
                // Leaves are tried at once; nodes go on the stack.
                for (int c = 0; c < 2; c++)
                    if ((in >> c & 1) && n.count[c]) {
                        LeafCast(bvh, n.ref[c], n.count[c], origin, dir, tmin, tmax, skip, &best);
                        in &= ~(1 << c);
                    }
                if (!in) continue;
                if (top + 2 > 128) break;  // deeper than the build makes trees
                alignas(16) float t[4];
                _mm_store_ps(t, tv);
                if (in == 3) {
                    // The nearer child on top of the stack.
                    const int nearer = t[1] < t[0] ? 1 : 0, farther = 1 - nearer;
                    stack[top] = n.ref[farther], entry[top++] = t[farther];
                    stack[top] = n.ref[nearer], entry[top++] = t[nearer];
                } else {
                    const int c = in - 1;
                    stack[top] = n.ref[c], entry[top++] = t[c];
                }
            }
        }
    }
    if (hit) *hit = best;
    return best.facet >= 0;
}
