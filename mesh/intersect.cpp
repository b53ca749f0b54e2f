// intersect.cpp - facets that cross each other: a uniform grid over the facets' boxes,
// box rejection, then exact orientation tests.
//
// Predicates. orient3d and orient2d are evaluated in double and trusted outside
// Shewchuk's static error bounds; inside them they are evaluated again in __float128
// (113-bit significand). The corners are floats (24-bit significands): where the
// non-zero coordinates of one test's points lie within a factor 2^k of each other,
// each difference is exact in 25 + k bits, so the quad orient2d is exact up to k = 31
// and the quad orient3d (about 78 + 3k bits) up to k = 11. That is what the signs
// rely on; beyond it the quad value is still rounded to 113 bits, so only a point
// within about 2^-100 of a plane (relative) could get a wrong sign. Zero results
// (touching, coplanar) of corners on a common grid of floats are exact.
//
// Rules. Only facets that share no joined point are tested; they count when their
// closed triangles meet, touching included, except coplanar facets, which count only
// when their interiors overlap (a separating side among the six sides decides), so
// that coplanar facets of a flat face that merely touch are no crossing. Facets that
// share a point are left alone, for speed (they are most of the pairs whose boxes
// meet): a fold at a shared corner or edge is not reported here. Each facet's corners
// are put in coordinate order before the tests, so the answer for a pair does not
// depend on either facet's winding, to the last rounding (the repair relies on it).
//
// Grid. Cells are cubes of about twice the mean facet box size (coarser when large
// facets would enter too many cells), keyed by cell number; the (cell, facet) entries
// go to buckets by ranges of cell keys, each bucket is radix-sorted and swept on one
// thread. A pair is tested only in the cell holding the low corner of
// the two boxes' overlap, so each pair is tested once: as both boxes reach into the
// cell, that holds when along each axis one of them starts in it (one mask per box).
// A cell's boxes are laid out by axis, and each box is tested against four others at
// once (the box test and the start masks in one compare).
// Boxes are not kept between passes but taken from the corners each time, which costs
// no more time than reading an array of them and saves 36 bytes per facet.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "mesh/meshwork.h"

namespace {

typedef __float128 QUAD;

struct P3 {
    double x, y, z;
};
inline P3 Pt(const VERTEX& v) { return P3{v.x, v.y, v.z}; }

int Orient3d(const P3& a, const P3& b, const P3& c, const P3& d) {
    const double adx = a.x - d.x, ady = a.y - d.y, adz = a.z - d.z;
    const double bdx = b.x - d.x, bdy = b.y - d.y, bdz = b.z - d.z;
    const double cdx = c.x - d.x, cdy = c.y - d.y, cdz = c.z - d.z;
    const double bc = bdy * cdz - bdz * cdy, ca = cdy * adz - cdz * ady, ab = ady * bdz - adz * bdy;
    const double det = adx * bc + bdx * ca + cdx * ab;
    const double perm = std::fabs(adx) * (std::fabs(bdy * cdz) + std::fabs(bdz * cdy)) +
                        std::fabs(bdx) * (std::fabs(cdy * adz) + std::fabs(cdz * ady)) +
                        std::fabs(cdx) * (std::fabs(ady * bdz) + std::fabs(adz * bdy));
    const double bound = 7.7715611723761027e-16 * perm;
    if (det > bound) return 1;
    if (det < -bound) return -1;
    const QUAD qadx = QUAD(a.x) - d.x, qady = QUAD(a.y) - d.y, qadz = QUAD(a.z) - d.z;
    const QUAD qbdx = QUAD(b.x) - d.x, qbdy = QUAD(b.y) - d.y, qbdz = QUAD(b.z) - d.z;
    const QUAD qcdx = QUAD(c.x) - d.x, qcdy = QUAD(c.y) - d.y, qcdz = QUAD(c.z) - d.z;
    const QUAD q = qadx * (qbdy * qcdz - qbdz * qcdy) + qbdx * (qcdy * qadz - qcdz * qady) +
                   qcdx * (qady * qbdz - qadz * qbdy);
    return q > 0 ? 1 : q < 0 ? -1 : 0;
}

// 2D orientation in the plane that drops axis `drop`.
int Orient2d(int drop, const P3& a, const P3& b, const P3& c) {
    auto u = [drop](const P3& p) { return drop == 0 ? p.y : p.x; };
    auto w = [drop](const P3& p) { return drop == 2 ? p.y : p.z; };
    const double l = (u(a) - u(c)) * (w(b) - w(c)), r = (w(a) - w(c)) * (u(b) - u(c));
    const double det = l - r, bound = 3.3306690738754716e-16 * (std::fabs(l) + std::fabs(r));
    if (det > bound) return 1;
    if (det < -bound) return -1;
    const QUAD q = (QUAD(u(a)) - u(c)) * (QUAD(w(b)) - w(c)) - (QUAD(w(a)) - w(c)) * (QUAD(u(b)) - u(c));
    return q > 0 ? 1 : q < 0 ? -1 : 0;
}

// The axis along the triangle's largest normal component: dropping it keeps the
// triangle from collapsing.
int DropAxis(const P3* t) {
    const double ex = t[1].x - t[0].x, ey = t[1].y - t[0].y, ez = t[1].z - t[0].z;
    const double fx = t[2].x - t[0].x, fy = t[2].y - t[0].y, fz = t[2].z - t[0].z;
    const double nx = std::fabs(ey * fz - ez * fy), ny = std::fabs(ez * fx - ex * fz), nz = std::fabs(ex * fy - ey * fx);
    return nx >= ny && nx >= nz ? 0 : ny >= nz ? 1 : 2;
}

// Coplanar triangles: whether their interiors overlap. They do not when some side of
// either has the whole other triangle on its closed outer side.
bool CoplanarOverlap(const P3* s, const P3* t) {
    const int drop = DropAxis(s);
    for (int pass = 0; pass < 2; pass++) {
        const P3* a = pass ? t : s;
        const P3* b = pass ? s : t;
        for (int k = 0; k < 3; k++) {
            const P3 &p = a[k], &q = a[(k + 1) % 3];
            const int in = Orient2d(drop, p, q, a[(k + 2) % 3]);
            if (in == 0) return false;  // collapses in the projection: no area
            bool apart = true;
            for (int i = 0; i < 3 && apart; i++) apart = Orient2d(drop, p, q, b[i]) * in <= 0;
            if (apart) return false;
        }
    }
    return true;
}

// A segment in the plane of triangle t: whether it meets the closed triangle.
bool SegmentInPlaneMeets(const P3& a, const P3& b, const P3* t) {
    const int drop = DropAxis(t);
    for (int k = 0; k < 3; k++) {
        const P3 &p = t[k], &q = t[(k + 1) % 3];
        const int in = Orient2d(drop, p, q, t[(k + 2) % 3]);
        if (Orient2d(drop, p, q, a) * in < 0 && Orient2d(drop, p, q, b) * in < 0) return false;
    }
    int pos = 0, neg = 0;
    for (int i = 0; i < 3; i++) {
        const int o = Orient2d(drop, a, b, t[i]);
        pos += o > 0, neg += o < 0;
    }
    return pos != 3 && neg != 3;
}

// Segment ab (sa, sb: its ends' sides of t's plane) against the closed triangle t.
bool SegmentMeets(const P3& a, const P3& b, int sa, int sb, const P3* t) {
    if (sa * sb > 0) return false;
    if (sa == 0 && sb == 0) return SegmentInPlaneMeets(a, b, t);
    const int o1 = Orient3d(a, b, t[0], t[1]), o2 = Orient3d(a, b, t[1], t[2]), o3 = Orient3d(a, b, t[2], t[0]);
    return (o1 >= 0 && o2 >= 0 && o3 >= 0) || (o1 <= 0 && o2 <= 0 && o3 <= 0);
}

inline bool Before(const P3& a, const P3& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
}
void SortCorners(P3* p) {
    if (Before(p[1], p[0])) std::swap(p[0], p[1]);
    if (Before(p[2], p[1])) std::swap(p[1], p[2]);
    if (Before(p[1], p[0])) std::swap(p[0], p[1]);
}

bool SameSide(const int* s) { return (s[0] > 0 && s[1] > 0 && s[2] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0); }

// Facets s and t sharing no point: whether the closed triangles meet.
bool Disjoint0Cross(const P3* s, const P3* t) {
    int st[3], ts[3];  // t's corners against s's plane, s's against t's
    for (int i = 0; i < 3; i++) st[i] = Orient3d(s[0], s[1], s[2], t[i]);
    if (SameSide(st)) return false;
    if (st[0] == 0 && st[1] == 0 && st[2] == 0) return CoplanarOverlap(s, t);
    for (int i = 0; i < 3; i++) ts[i] = Orient3d(t[0], t[1], t[2], s[i]);
    if (SameSide(ts)) return false;
    for (int k = 0; k < 3; k++)
        if (SegmentMeets(s[k], s[(k + 1) % 3], ts[k], ts[(k + 1) % 3], t)) return true;
    for (int k = 0; k < 3; k++)
        if (SegmentMeets(t[k], t[(k + 1) % 3], st[k], st[(k + 1) % 3], s)) return true;
    return false;
}

struct ENTRY {
    uint64_t key;
    uint32_t facet;
    bool operator<(const ENTRY& o) const { return key != o.key ? key < o.key : facet < o.facet; }
};

struct BOX {
    float lo[3], hi[3];
};

struct GRID {
    double origin[3];
    double inv;       // cells per unit
    uint64_t n[3];    // cells per axis
    // floor((v - origin) * inv) clamped to the grid; below 1 the truncation is not
    // taken, above it truncation is the floor, with no call to floor in the entry
    // passes.
    uint64_t Cell(int axis, float v) const {
        const double c = (double(v) - origin[axis]) * inv;
        if (!(c >= 1)) return 0;
        return c >= double(n[axis] - 1) ? n[axis] - 1 : uint64_t(c);
    }
};

// The boxes of one cell, by axis, with four boxes more that meet nothing, so that the
// sweep takes four at a time.
struct CELL_BOXES {
    std::vector<float> lo[3], hi[3];
    std::vector<int32_t> starts;  // bit a: the box's low corner lies in the cell along axis a
    std::vector<uint32_t> c;      // 3 per box: the facet's points
    std::vector<uint32_t> facet;

    void Resize(size_t k) {
        for (int a = 0; a < 3; a++) {
            lo[a].resize(k + 4), hi[a].resize(k + 4);
            for (size_t x = k; x < k + 4; x++) lo[a][x] = HUGE_VALF, hi[a][x] = -HUGE_VALF;
        }
        starts.resize(k + 4);
        for (size_t x = k; x < k + 4; x++) starts[x] = 0;
        c.resize(3 * k), facet.resize(k);
    }
    // visit(y) for each box y after x (y < k) that meets box x, where the two boxes'
    // starts cover all three axes.
    template <class F>
    void Sweep(size_t x, size_t k, F&& visit) const {
#ifdef __SSE2__
        const __m128 lx = _mm_set1_ps(lo[0][x]), ly = _mm_set1_ps(lo[1][x]), lz = _mm_set1_ps(lo[2][x]);
        const __m128 hx = _mm_set1_ps(hi[0][x]), hy = _mm_set1_ps(hi[1][x]), hz = _mm_set1_ps(hi[2][x]);
        const __m128i sx = _mm_set1_epi32(starts[x]), all3 = _mm_set1_epi32(7);
        for (size_t y = x + 1; y < k; y += 4) {
            __m128 m = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(&lo[0][y]), hx), _mm_cmple_ps(lx, _mm_loadu_ps(&hi[0][y])));
            m = _mm_and_ps(m, _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(&lo[1][y]), hy),
                                         _mm_cmple_ps(ly, _mm_loadu_ps(&hi[1][y]))));
            m = _mm_and_ps(m, _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(&lo[2][y]), hz),
                                         _mm_cmple_ps(lz, _mm_loadu_ps(&hi[2][y]))));
            const __m128i st = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&starts[y])), sx);
            m = _mm_and_ps(m, _mm_castsi128_ps(_mm_cmpeq_epi32(st, all3)));
            for (unsigned bits = unsigned(_mm_movemask_ps(m)); bits; bits &= bits - 1) {
                const size_t z = y + size_t(__builtin_ctz(bits));
                if (z < k) visit(z);
            }
        }
#else
        for (size_t y = x + 1; y < k; y++)
            if ((starts[x] | starts[y]) == 7 && lo[0][y] <= hi[0][x] && lo[0][x] <= hi[0][y] &&
                lo[1][y] <= hi[1][x] && lo[1][x] <= hi[1][y] && lo[2][y] <= hi[2][x] && lo[2][x] <= hi[2][y])
                visit(y);
#endif
    }
};

BOX BoxOf(const VERTEX* v) {
    BOX b;
    b.lo[0] = std::min({v[0].x, v[1].x, v[2].x}), b.hi[0] = std::max({v[0].x, v[1].x, v[2].x});
    b.lo[1] = std::min({v[0].y, v[1].y, v[2].y}), b.hi[1] = std::max({v[0].y, v[1].y, v[2].y});
    b.lo[2] = std::min({v[0].z, v[1].z, v[2].z}), b.hi[2] = std::max({v[0].z, v[1].z, v[2].z});
    return b;
}

// Sorts entries by key (all at or above base), keeping the order of equal keys: the
// entries come in facet order, so equal keys end in facet order. Digits of 11 bits,
// as many as the keys' span needs.
void RadixSort(ENTRY* first, ENTRY* last, uint64_t base, MESH_ARRAY<ENTRY>* spare) {
    const size_t n = size_t(last - first);
    if (n < 2) return;
    uint64_t span = 0;
    for (ENTRY* e = first; e < last; e++) span = std::max(span, e->key - base);
    if (n < 256) {
        std::sort(first, last);
        return;
    }
    if (spare->size() < n) spare->resize(n);  // kept for the next bucket, not filled
    ENTRY* from = first;
    ENTRY* to = spare->data();
    for (int shift = 0; shift < 64 && (span >> shift) != 0; shift += 11) {
        size_t count[2049] = {0};
        for (size_t i = 0; i < n; i++) count[((from[i].key - base) >> shift & 2047) + 1]++;
        for (int d = 0; d < 2048; d++) count[d + 1] += count[d];
        for (size_t i = 0; i < n; i++) to[count[(from[i].key - base) >> shift & 2047]++] = from[i];
        std::swap(from, to);
    }
    if (from != first) std::copy(from, from + n, first);
}

}  // namespace

bool MeshFacetsCross(const VERTEX* v, const uint32_t* corners, uint32_t f, uint32_t g) {
    const uint32_t* cf = corners + 3 * size_t(f);
    const uint32_t* cg = corners + 3 * size_t(g);
    for (int i = 0; i < 3; i++)
        if (cf[i] == cg[0] || cf[i] == cg[1] || cf[i] == cg[2]) return false;
    P3 s[3], t[3];
    for (int i = 0; i < 3; i++) s[i] = Pt(v[3 * size_t(f) + size_t(i)]), t[i] = Pt(v[3 * size_t(g) + size_t(i)]);
    // Each facet's corners in coordinate order: the tests then see the same numbers in
    // the same order whatever the facet's winding, so a facet turned over (as the
    // repair does) gives the same answer to the last bit, even where a quad
    // evaluation would round.
    SortCorners(s), SortCorners(t);
    return Disjoint0Cross(s, t);
}

void MeshCrossingPairs(const VERTEX* v, const uint32_t* corners, const uint8_t* state, uint8_t takeBit,
                       size_t nt, int threads, std::vector<uint64_t>* pairs) {
    pairs->clear();
    // The boxes' union and their mean size. Boxes are not kept: each pass takes them
    // from the corners again (no slower than an array of them, 36 bytes per facet less).
    struct PART {
        double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        double size = 0;
        size_t count = 0;
        uint64_t entries = 0;
        std::vector<size_t> bucketCount;
        std::vector<size_t> bucketAt;
    };
    std::vector<PART> parts(static_cast<size_t>(threads));
    MeshRunParts(threads, [&](int p) {
        size_t lo, hi;
        MeshPartRange(nt, threads, p, &lo, &hi);
        PART& pt = parts[size_t(p)];
        for (size_t t = lo; t < hi; t++) {
            if (!(state[t] & takeBit)) continue;
            MeshAhead(v + 3 * t);
            const BOX b = BoxOf(v + 3 * t);
            for (int a = 0; a < 3; a++) {
                pt.lo[a] = std::min(pt.lo[a], double(b.lo[a]));
                pt.hi[a] = std::max(pt.hi[a], double(b.hi[a]));
            }
            pt.size += std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
            pt.count++;
        }
    });
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, size = 0;
    size_t count = 0;
    for (const PART& pt : parts) {
        for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], pt.lo[a]), hi[a] = std::max(hi[a], pt.hi[a]);
        size += pt.size;
        count += pt.count;
    }
    if (count < 2) return;
    // Twice the mean box: fewer entries to place and sort outweigh the larger cells'
    // pairs (a million-facet part checked fastest between 1.5 and 3).
    double cell = 2 * size / double(count);
    const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    if (!(cell > 0)) cell = span > 0 ? span : 1;
    cell = std::max(cell, span / 1e6);  // at most a million cells along an axis
    GRID g;
    const int buckets = threads * 4;
    uint64_t perBucket = 1;
    auto bucketOf = [&perBucket](uint64_t key) { return int(key / perBucket); };
    auto cellsOf = [&g](const BOX& b, uint64_t* c0, uint64_t* c1) {
        for (int a = 0; a < 3; a++) c0[a] = g.Cell(a, b.lo[a]), c1[a] = g.Cell(a, b.hi[a]);
    };
    // Entries per (part, bucket). Facets much larger than the mean would fill many
    // cells: the grid coarsens until the entries stay within 8 per facet (a part stops
    // counting once it alone is over).
    const uint64_t limit = 8 * uint64_t(count);
    for (;;) {
        for (int a = 0; a < 3; a++) g.origin[a] = lo[a], g.n[a] = uint64_t((hi[a] - lo[a]) / cell) + 1;
        g.inv = 1.0 / cell;
        perBucket = g.n[0] * g.n[1] * g.n[2] / uint64_t(buckets) + 1;
        MeshRunParts(threads, [&](int p) {
            size_t flo, fhi;
            MeshPartRange(nt, threads, p, &flo, &fhi);
            PART& pt = parts[size_t(p)];
            pt.bucketCount.assign(size_t(buckets), 0);
            uint64_t m = 0;
            for (size_t t = flo; t < fhi && m <= limit; t++) {
                if (!(state[t] & takeBit)) continue;
                MeshAhead(v + 3 * t);
                uint64_t c0[3], c1[3];
                cellsOf(BoxOf(v + 3 * t), c0, c1);
                m += (c1[0] - c0[0] + 1) * (c1[1] - c0[1] + 1) * (c1[2] - c0[2] + 1);
                if (m > limit) break;
                for (uint64_t z = c0[2]; z <= c1[2]; z++)
                    for (uint64_t y = c0[1]; y <= c1[1]; y++) {
                        const uint64_t row = (z * g.n[1] + y) * g.n[0];
                        const int b0 = bucketOf(row + c0[0]), b1 = bucketOf(row + c1[0]);
                        if (b0 == b1) {
                            pt.bucketCount[size_t(b0)] += c1[0] - c0[0] + 1;
                        } else {
                            for (uint64_t x = c0[0]; x <= c1[0]; x++) pt.bucketCount[size_t(bucketOf(row + x))]++;
                        }
                    }
            }
            pt.entries = m;
        });
        uint64_t total = 0;
        for (const PART& pt : parts) total += pt.entries;
        if (total <= limit) break;
        cell *= 2;
    }
    std::vector<size_t> bucketStart(size_t(buckets) + 1, 0);
    {
        size_t at = 0;
        for (int b = 0; b < buckets; b++) {
            bucketStart[size_t(b)] = at;
            for (PART& pt : parts) {
                pt.bucketAt.resize(size_t(buckets));
                pt.bucketAt[size_t(b)] = at;
                at += pt.bucketCount[size_t(b)];
            }
        }
        bucketStart[size_t(buckets)] = at;
    }
    MESH_ARRAY<ENTRY> all(bucketStart[size_t(buckets)]);  // every entry is written below
    MeshRunParts(threads, [&](int p) {
        size_t flo, fhi;
        MeshPartRange(nt, threads, p, &flo, &fhi);
        std::vector<size_t>& at = parts[size_t(p)].bucketAt;
        for (size_t t = flo; t < fhi; t++) {
            if (!(state[t] & takeBit)) continue;
            MeshAhead(v + 3 * t);
            uint64_t c0[3], c1[3];
            cellsOf(BoxOf(v + 3 * t), c0, c1);
            for (uint64_t z = c0[2]; z <= c1[2]; z++)
                for (uint64_t y = c0[1]; y <= c1[1]; y++)
                    for (uint64_t x = c0[0]; x <= c1[0]; x++) {
                        const uint64_t key = (z * g.n[1] + y) * g.n[0] + x;
                        all[at[size_t(bucketOf(key))]++] = ENTRY{key, uint32_t(t)};
                    }
        }
    });
    // Buckets are handed out one at a time; each keeps its own pairs.
    std::vector<std::vector<uint64_t>> found(static_cast<size_t>(buckets));
    std::atomic<int> next(0);
    MeshRunParts(threads, [&](int) {
        CELL_BOXES cb;
        MESH_ARRAY<ENTRY> spare;
        for (int b; (b = next.fetch_add(1)) < buckets;) {
            ENTRY* first = all.data() + bucketStart[size_t(b)];
            ENTRY* last = all.data() + bucketStart[size_t(b) + 1];
            RadixSort(first, last, uint64_t(b) * perBucket, &spare);
            std::vector<uint64_t>& out = found[size_t(b)];
            for (ENTRY* i = first; i < last;) {
                ENTRY* j = i;
                while (j < last && j->key == i->key) j++;
                const size_t k = size_t(j - i);
                if (k < 2) {
                    i = j;
                    continue;
                }
                // The cell's boxes side by side: one scattered load per facet, not per pair;
                // the facets a few entries on are asked for early.
                const uint64_t cx = i->key % g.n[0], cy = i->key / g.n[0] % g.n[1], cz = i->key / g.n[0] / g.n[1];
                cb.Resize(k);
                for (size_t x = 0; x < k; x++) {
                    if (i + x + 8 < last) {
                        __builtin_prefetch(v + 3 * size_t(i[x + 8].facet));
                        __builtin_prefetch(corners + 3 * size_t(i[x + 8].facet));
                    }
                    const uint32_t f = i[x].facet;
                    const BOX bx = BoxOf(v + 3 * size_t(f));
                    const uint32_t* c = corners + 3 * size_t(f);
                    for (int a = 0; a < 3; a++) cb.lo[a][x] = bx.lo[a], cb.hi[a][x] = bx.hi[a];
                    cb.c[3 * x] = c[0], cb.c[3 * x + 1] = c[1], cb.c[3 * x + 2] = c[2];
                    cb.facet[x] = f;
                    cb.starts[x] = int32_t(g.Cell(0, bx.lo[0]) == cx) | int32_t(g.Cell(1, bx.lo[1]) == cy) << 1 |
                                   int32_t(g.Cell(2, bx.lo[2]) == cz) << 2;
                }
                for (size_t x = 0; x < k; x++) {
                    const uint32_t* c = &cb.c[3 * x];
                    // Only in the cell of the overlap's low corner: both boxes reach into
                    // this cell, so along each axis one of them starts in it.
                    cb.Sweep(x, k, [&](size_t y) {
                        const uint32_t* d = &cb.c[3 * y];
                        bool shared = false;
                        for (int q = 0; q < 3; q++) shared |= c[q] == d[0] || c[q] == d[1] || c[q] == d[2];
                        if (!shared && MeshFacetsCross(v, corners, cb.facet[x], cb.facet[y]))
                            out.push_back(uint64_t(cb.facet[x]) << 32 | cb.facet[y]);  // in facet order
                    });
                }
                i = j;
            }
        }
    });
    size_t total = 0;
    for (const auto& f : found) total += f.size();
    pairs->reserve(total);
    for (auto& f : found) pairs->insert(pairs->end(), f.begin(), f.end());
    std::sort(pairs->begin(), pairs->end());
}
