// meshcheck.cpp - the defect report: a pass over the facets (degenerate, normals,
// non-finite), a pass over the edges (open, non-manifold, flipped, duplicates, and the
// shells through a union-find shared by the parts), then the shells counted in order,
// the fans around each point, each shell's figures (inside out), the crossing facets
// (intersect.cpp) and the overlapping shells.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "base/tkerrors.h"
#include "mesh/mesh.h"
#include "mesh/meshwork.h"

namespace {

enum : uint8_t {
    FACET_IN = 1,     // analysed (not removed)
    FACET_EDGES = 2,  // analysed and without repeated corners: counted on its edges
    FACET_SOLID = 4,  // counted on its edges, finite and of non-zero area: has a plane
    FACET_FINITE = 8, // analysed, all corners finite
};

constexpr uint32_t SHELL_FLAG = 0x80000000u;  // in a flattened parent entry: shell number

// Defect lists of one part, merged in part order so that lists keep a fixed order.
struct PART_LISTS {
    MESH_LIST list[MESH_DEFECT_KINDS];
    int64_t facets = 0;
    int64_t edges = 0;
    std::vector<uint64_t> crossing;  // facet pairs to unite whose edge leaves the part's range
    std::vector<uint64_t> bad;       // facet << 2 | BAD_OPEN or BAD_FLIPPED: a shell's faults
};

enum : uint64_t {
    BAD_OPEN = 1,     // an open or non-manifold edge: the shell is not closed
    BAD_FLIPPED = 2,  // a flipped edge: the shell is not consistently oriented
};

void Add(PART_LISTS* pl, int kind, size_t cap, const MESH_ITEM& item) {
    MESH_LIST& l = pl->list[kind];
    l.count++;
    if (l.items.size() < cap) l.items.push_back(item);
}

// A facet's place: the facet, at its first corner.
MESH_ITEM FacetItem(const VERTEX* vertices, uint32_t t) {
    return MESH_ITEM{int32_t(t), -1, 0, vertices[3 * size_t(t)], VERTEX{0, 0, 0}};
}

// Union-find over facets: a root is linked only under a smaller root, so every parent
// is smaller than its child and a shell's root is its lowest facet. Each part first
// unites the edges whose facets all lie in its own range of facets, with plain loads
// and stores: a facet's parent chain then stays inside its range, which no other part
// touches. The edges that cross ranges are united after that, by compare-and-swap when
// several parts do it at once; they may unite in any order and still end with the same
// pieces.
template <bool CONCURRENT>
uint32_t Find(std::atomic<uint32_t>* parent, uint32_t x) {
    for (;;) {
        uint32_t p = parent[x].load(std::memory_order_acquire);
        if (p == x) return x;
        uint32_t g = parent[p].load(std::memory_order_acquire);
        if (g != p) {
            if (CONCURRENT)
                parent[x].compare_exchange_weak(p, g, std::memory_order_acq_rel);
            else
                parent[x].store(g, std::memory_order_relaxed);
        }
        x = g;
    }
}

template <bool CONCURRENT>
void Unite(std::atomic<uint32_t>* parent, uint32_t x, uint32_t y) {
    for (;;) {
        x = Find<CONCURRENT>(parent, x);
        y = Find<CONCURRENT>(parent, y);
        if (x == y) return;
        if (x < y) std::swap(x, y);
        if (!CONCURRENT) {
            parent[x].store(y, std::memory_order_relaxed);
            return;
        }
        uint32_t expect = x;
        if (parent[x].compare_exchange_strong(expect, y, std::memory_order_acq_rel)) return;
    }
}

// Bits of a float that mark it infinite or NaN.
inline bool NonFinite(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return (b & 0x7f800000u) == 0x7f800000u;
}

void FacetPass(const MESH_INPUT* in, const MESH_JOIN* j, size_t lo, size_t hi, size_t cap,
               uint8_t* state, PART_LISTS* pl) {
    // Locals, not fields: the byte stores to state may alias anything.
    const uint32_t* c = j->corners.data();
    const VERTEX* vertices = in->vertices;
    const uint8_t* marks = in->marks;
    const size_t markCount = in->markCount;
    const NORMAL* normals = in->normals;
    const size_t normalCount = in->normalCount;
    int64_t facets = 0;
    for (size_t t = lo; t < hi; t++) {
        MeshAheadWrite(state + t);
        if (t < markCount) MeshAhead(marks + t);
        if (t < markCount && (marks[t] & MARK_REMOVED)) {
            state[t] = 0;
            continue;
        }
        facets++;
        MeshAhead(vertices + 3 * t);
        MeshAhead(c + 3 * t);
        if (t < normalCount) MeshAhead(normals + t);
        const uint32_t p0 = c[3 * t], p1 = c[3 * t + 1], p2 = c[3 * t + 2];
        const bool repeated = p0 == p1 || p1 == p2 || p2 == p0;
        state[t] = uint8_t(FACET_IN | (repeated ? 0 : FACET_EDGES));
        const VERTEX* v = vertices + 3 * t;
        bool nonFinite = false;
        for (int k = 0; k < 3; k++) nonFinite |= NonFinite(v[k].x) | NonFinite(v[k].y) | NonFinite(v[k].z);
        if (nonFinite) {  // not checked for area or normal
            Add(pl, MESH_NONFINITE_FACETS, cap, FacetItem(vertices, uint32_t(t)));
            if (repeated) Add(pl, MESH_DEGENERATE_FACETS, cap, FacetItem(vertices, uint32_t(t)));
            continue;
        }
        const double ex = double(v[1].x) - v[0].x, ey = double(v[1].y) - v[0].y, ez = double(v[1].z) - v[0].z;
        const double fx = double(v[2].x) - v[0].x, fy = double(v[2].y) - v[0].y, fz = double(v[2].z) - v[0].z;
        const double nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
        const bool zeroArea = nx == 0.0 && ny == 0.0 && nz == 0.0;
        state[t] |= FACET_FINITE;
        if (!repeated && !zeroArea) state[t] |= FACET_SOLID;
        if (repeated || zeroArea) {
            Add(pl, MESH_DEGENERATE_FACETS, cap, FacetItem(vertices, uint32_t(t)));
        } else if (t < normalCount) {
            const NORMAL& s = normals[t];
            if ((s.x != 0.0f || s.y != 0.0f || s.z != 0.0f) && s.x * nx + s.y * ny + s.z * nz < 0.0)
                Add(pl, MESH_BAD_NORMALS, cap, FacetItem(vertices, uint32_t(t)));
        }
    }
    pl->facets = facets;
}

// Whether two uses of the edge between points a and b run it the same way (both a to
// b, or both b to a): their facets disagree in orientation.
inline bool SameWay(const uint32_t* corners, uint32_t u, uint32_t v, uint32_t a) {
    return (corners[u] == a) == (corners[v] == a);
}
// The point of facet f that is not a or b, the ends of one of its edges.
inline uint32_t ThirdPoint(const uint32_t* corners, uint32_t f, uint32_t a, uint32_t b) {
    return corners[3 * f] + corners[3 * f + 1] + corners[3 * f + 2] - a - b;  // wraps back
}

struct EDGE_CONTEXT {
    const MESH_JOIN* j;
    const VERTEX* vertices;
    const uint8_t* state;
    std::atomic<uint32_t>* parent;
    size_t cap;
};

void EdgePass(const EDGE_CONTEXT& cx, int parts, int p, uint32_t firstEdge, PART_LISTS* pl) {
    const MESH_JOIN* j = cx.j;
    const uint32_t* c = j->corners.data();
    const MESH_EXTRA* xs = j->extras.data();
    const size_t nx = j->extras.size();
    size_t x = size_t(std::lower_bound(xs, xs + nx, firstEdge,
                                       [](const MESH_EXTRA& m, uint32_t e) { return m.edge < e; }) - xs);
    size_t lo, hi;
    MeshPartRange(size_t(j->triangles), parts, p, &lo, &hi);
    std::vector<uint32_t> uses;   // the edge's uses by facets in the edge figures
    std::vector<uint64_t> third;  // (third point, facet) of those whose lowest two points it joins
    const uint8_t* state = cx.state;
    const uint32_t* second = j->edgeSecond.data();
    const uint32_t* ends = j->edgeEnds.data();
    std::atomic<uint32_t>* parent = cx.parent;
    int64_t edges = 0;
    auto takes = [state](uint32_t u) { return (state[UseFacet(u)] & FACET_EDGES) != 0; };
    auto unite = [&](uint32_t f0, uint32_t f) {
        if (f0 >= lo && f0 < hi && f >= lo && f < hi)
            Unite<false>(parent, f0, f);
        else
            pl->crossing.push_back(uint64_t(f0) << 32 | f);
    };
    MeshWalkEdges(j, lo, hi, firstEdge, [&](uint32_t e, uint32_t u0) {
        MeshAhead(second + e);
        MeshAhead(ends + 2 * size_t(e));
        MeshAhead(c + u0);
        MeshAhead(state + UseFacet(u0));
        const uint32_t u1 = second[e];
        if (u1 != MESH_NONE && (x == nx || xs[x].edge != e) && takes(u0) && takes(u1)) {
            // Most edges: two facets, both counted (what the general case below does).
            edges++;
            const uint32_t a = ends[2 * size_t(e)], b = ends[2 * size_t(e) + 1];
            const uint32_t f0 = UseFacet(u0), f1 = UseFacet(u1);
            unite(f0, f1);
            if (SameWay(c, u0, u1, a)) {
                Add(pl, MESH_FLIPPED_EDGES, cx.cap,
                    MESH_ITEM{int32_t(f0), int32_t(f1), 2, j->points[a], j->points[b]});
                pl->bad.push_back(uint64_t(f0) << 2 | BAD_FLIPPED);
            }
            const uint32_t t0 = ThirdPoint(c, f0, a, b), t1 = ThirdPoint(c, f1, a, b);
            if (t0 == t1 && t0 > b) {
                MESH_ITEM d = FacetItem(cx.vertices, f1);
                d.other = int32_t(f0);
                Add(pl, MESH_DUPLICATE_FACETS, cx.cap, d);
            }
            return;
        }
        uses.clear();
        if (takes(u0)) uses.push_back(u0);
        if (u1 != MESH_NONE && takes(u1)) uses.push_back(u1);
        for (; x < nx && xs[x].edge == e; x++)
            if (takes(xs[x].use)) uses.push_back(xs[x].use);
        const size_t k = uses.size();
        if (k == 0) return;
        edges++;
        const uint32_t a = ends[2 * size_t(e)], b = ends[2 * size_t(e) + 1];
        auto item = [&] {
            return MESH_ITEM{int32_t(UseFacet(uses[0])), k > 1 ? int32_t(UseFacet(uses[1])) : -1, int32_t(k),
                             j->points[a], j->points[b]};
        };
        const uint32_t f0 = UseFacet(uses[0]);
        if (k == 1) {
            Add(pl, MESH_OPEN_EDGES, cx.cap, item());
            pl->bad.push_back(uint64_t(f0) << 2 | BAD_OPEN);
            return;
        }
        for (size_t i = 1; i < k; i++) unite(f0, UseFacet(uses[i]));
        if (k > 2) {
            Add(pl, MESH_NONMANIFOLD_EDGES, cx.cap, item());
            pl->bad.push_back(uint64_t(f0) << 2 | BAD_OPEN);
        } else if (SameWay(c, uses[0], uses[1], a)) {
            Add(pl, MESH_FLIPPED_EDGES, cx.cap, item());
            pl->bad.push_back(uint64_t(f0) << 2 | BAD_FLIPPED);
        }
        // Duplicates: facets with the same third point. Each facet is looked at only on
        // its edge between its two lowest points (third point above b), so that each
        // repetition is found once.
        third.clear();
        for (size_t i = 0; i < k; i++) {
            const uint32_t f = UseFacet(uses[i]);
            const uint32_t t = ThirdPoint(c, f, a, b);
            if (t > b) third.push_back(uint64_t(t) << 32 | f);
        }
        if (third.size() < 2) return;
        std::sort(third.begin(), third.end());  // by third point, then facet
        for (size_t i = 1; i < third.size(); i++) {
            if ((third[i] >> 32) != (third[i - 1] >> 32)) continue;
            size_t first = i - 1;
            while (first > 0 && (third[first - 1] >> 32) == (third[i] >> 32)) first--;
            MESH_ITEM d = FacetItem(cx.vertices, uint32_t(third[i]));
            d.other = int32_t(uint32_t(third[first]));
            Add(pl, MESH_DUPLICATE_FACETS, cx.cap, d);
        }
    });
    pl->edges = edges;
}

void Merge(std::vector<PART_LISTS>& parts, int kind, size_t cap, MESH_LIST* out) {
    out->count = 0;
    out->items.clear();
    for (PART_LISTS& pl : parts) {
        MESH_LIST& l = pl.list[kind];
        out->count += l.count;
        for (const MESH_ITEM& it : l.items) {
            if (out->items.size() >= cap) break;
            out->items.push_back(it);
        }
        std::vector<MESH_ITEM>().swap(l.items);
    }
}

// [SECTION] Points, shells, crossings
// Non-manifold points: the solid facets around each point, linked through the sides
// they share at it, make more than one fan. Facets are listed per point in facet order.
void NonManifoldPoints(const MESH_JOIN* j, const uint8_t* state, int threads, size_t cap, MESH_LIST* out) {
    const size_t nt = size_t(j->triangles), np = j->points.size();
    const uint32_t* c = j->corners.data();
    // A counting sort by point on the threads: each counts and places the facets of its
    // range of facets, after those of the ranges before it, so each point's facets stay
    // in facet order.
    std::vector<uint32_t> start(np + 1, 0);
    std::vector<std::vector<uint32_t>> at(static_cast<size_t>(threads));
    MeshRunParts(threads, [&](int part) {
        size_t lo, hi;
        MeshPartRange(nt, threads, part, &lo, &hi);
        std::vector<uint32_t>& n = at[size_t(part)];
        n.assign(np, 0);
        for (size_t t = lo; t < hi; t++)
            if (state[t] & FACET_SOLID)
                for (int k = 0; k < 3; k++) n[c[3 * t + k]]++;
    });
    {
        uint32_t total = 0;
        for (size_t p = 0; p < np; p++) {
            start[p] = total;
            for (std::vector<uint32_t>& n : at) {
                const uint32_t here = n[p];
                n[p] = total;
                total += here;
            }
        }
        start[np] = total;
    }
    std::vector<uint32_t> facets(start[np]);
    MeshRunParts(threads, [&](int part) {
        size_t lo, hi;
        MeshPartRange(nt, threads, part, &lo, &hi);
        std::vector<uint32_t>& n = at[size_t(part)];
        for (size_t t = lo; t < hi; t++)
            if (state[t] & FACET_SOLID)
                for (int k = 0; k < 3; k++) facets[n[c[3 * t + k]]++] = uint32_t(t);
    });
    std::vector<std::vector<uint32_t>>().swap(at);
    std::vector<PART_LISTS> lists(static_cast<size_t>(threads));
    MeshRunParts(threads, [&](int part) {
        size_t lo, hi;
        MeshPartRange(np, threads, part, &lo, &hi);
        std::vector<uint64_t> sides;  // (other point, local facet) of the sides at the point
        std::vector<uint32_t> up;     // local union-find
        for (size_t p = lo; p < hi; p++) {
            const uint32_t f0 = start[p], n = start[p + 1] - f0;
            if (n < 2) continue;
            sides.clear();
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t* fc = c + 3 * size_t(facets[f0 + i]);
                for (int k = 0; k < 3; k++)
                    if (fc[k] != p) sides.push_back(uint64_t(fc[k]) << 32 | i);
            }
            for (size_t i = 1; i < sides.size(); i++) {  // a dozen or so: insertion sort
                const uint64_t x = sides[i];
                size_t k = i;
                for (; k > 0 && sides[k - 1] > x; k--) sides[k] = sides[k - 1];
                sides[k] = x;
            }
            up.resize(n);
            for (uint32_t i = 0; i < n; i++) up[i] = i;
            auto find = [&](uint32_t x) {
                while (up[x] != x) x = up[x] = up[up[x]];
                return x;
            };
            uint32_t fans = n;
            for (size_t i = 1; i < sides.size(); i++) {
                if ((sides[i] >> 32) != (sides[i - 1] >> 32)) continue;
                const uint32_t x = find(uint32_t(sides[i])), y = find(uint32_t(sides[i - 1]));
                if (x != y) up[std::max(x, y)] = std::min(x, y), fans--;
            }
            if (fans > 1)
                Add(&lists[size_t(part)], MESH_NONMANIFOLD_VERTICES, cap,
                    MESH_ITEM{int32_t(facets[f0]), -1, int32_t(fans), j->points[p], VERTEX{0, 0, 0}});
        }
    });
    Merge(lists, MESH_NONMANIFOLD_VERTICES, cap, out);
}

// The figures of every shell, summed in facet order on one thread so that they do
// not depend on the thread count. Volumes are taken about the shell's first corner.
void ShellFigures(const MESH_INPUT* in, const uint8_t* state, const std::vector<uint32_t>& shellOf,
                  std::vector<PART_LISTS>& edgeLists, std::vector<MESH_SHELL>* shells) {
    const size_t nt = size_t(in->triangles);
    std::vector<MESH_SHELL>& sh = *shells;
    for (MESH_SHELL& s : sh) {
        s.volume = s.area = 0;
        for (int a = 0; a < 3; a++) s.lo[a] = HUGE_VALF, s.hi[a] = -HUGE_VALF;
        s.closed = s.consistent = true;
        s.insideOut = false;
    }
    for (size_t t = 0; t < nt; t++) {
        if ((state[t] & (FACET_EDGES | FACET_FINITE)) != (FACET_EDGES | FACET_FINITE)) continue;
        MESH_SHELL& s = sh[shellOf[t]];
        const VERTEX* v = in->vertices + 3 * t;
        const VERTEX& o = in->vertices[3 * size_t(s.firstFacet)];
        for (int k = 0; k < 3; k++) {
            s.lo[0] = std::min(s.lo[0], v[k].x), s.hi[0] = std::max(s.hi[0], v[k].x);
            s.lo[1] = std::min(s.lo[1], v[k].y), s.hi[1] = std::max(s.hi[1], v[k].y);
            s.lo[2] = std::min(s.lo[2], v[k].z), s.hi[2] = std::max(s.hi[2], v[k].z);
        }
        const double ax = double(v[0].x) - o.x, ay = double(v[0].y) - o.y, az = double(v[0].z) - o.z;
        const double bx = double(v[1].x) - o.x, by = double(v[1].y) - o.y, bz = double(v[1].z) - o.z;
        const double cx = double(v[2].x) - o.x, cy = double(v[2].y) - o.y, cz = double(v[2].z) - o.z;
        s.volume += ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);  // 6 x
        const double ex = bx - ax, ey = by - ay, ez = bz - az, fx = cx - ax, fy = cy - ay, fz = cz - az;
        const double nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
        s.area += std::sqrt(nx * nx + ny * ny + nz * nz);  // 2 x
    }
    for (MESH_SHELL& s : sh) s.volume /= 6, s.area /= 2;
    for (const PART_LISTS& pl : edgeLists)
        for (uint64_t b : pl.bad) {
            MESH_SHELL& s = sh[shellOf[size_t(b >> 2)]];
            if (b & BAD_OPEN) s.closed = false;
            if (b & BAD_FLIPPED) s.consistent = false;
        }
    for (MESH_SHELL& s : sh) s.insideOut = s.closed && s.consistent && s.volume < 0;
}

// Winding number of the closed facet set `facets` about point p (solid angles).
double Winding(const VERTEX* v, const uint32_t* facets, size_t n, const VERTEX& p) {
    double sum = 0;
    for (size_t i = 0; i < n; i++) {
        const VERTEX* f = v + 3 * size_t(facets[i]);
        double q[3][3], l[3];
        for (int k = 0; k < 3; k++) {
            q[k][0] = double(f[k].x) - p.x, q[k][1] = double(f[k].y) - p.y, q[k][2] = double(f[k].z) - p.z;
            l[k] = std::sqrt(q[k][0] * q[k][0] + q[k][1] * q[k][1] + q[k][2] * q[k][2]);
        }
        auto dot = [&](int a, int b) { return q[a][0] * q[b][0] + q[a][1] * q[b][1] + q[a][2] * q[b][2]; };
        const double det = q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
                           q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
                           q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
        const double den = l[0] * l[1] * l[2] + dot(0, 1) * l[2] + dot(0, 2) * l[1] + dot(1, 2) * l[0];
        sum += 2 * std::atan2(det, den);
    }
    return sum / (4 * M_PI);
}

// Pairs of closed shells that overlap: facets of the two cross, or a corner of one
// lies inside the other (winding number, tested when its extents lie within the
// other's). Listed by (lower shell, higher shell). Each nested candidate costs a pass
// over the outer shell's facets: many small shells within the box of a large one
// (a part and its loose chips) make this the slow step.
void OverlappingShells(const MESH_INPUT* in, const uint8_t* state, const std::vector<uint32_t>& shellOf,
                       const std::vector<MESH_SHELL>& sh, const std::vector<uint64_t>& crossing, size_t cap,
                       MESH_LIST* out) {
    std::vector<uint64_t> pairs;
    for (uint64_t c : crossing) {
        const uint32_t a = shellOf[size_t(c >> 32)], b = shellOf[size_t(uint32_t(c))];
        if (a != b && sh[a].closed && sh[b].closed) pairs.push_back(uint64_t(std::min(a, b)) << 32 | std::max(a, b));
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    // Nested candidates: closed shells by low x; a shell within another starts inside it.
    std::vector<uint32_t> order;
    for (uint32_t s = 0; s < sh.size(); s++)
        if (sh[s].closed && sh[s].facets > 0) order.push_back(s);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return sh[a].lo[0] != sh[b].lo[0] ? sh[a].lo[0] < sh[b].lo[0] : a < b;
    });
    std::vector<std::pair<uint32_t, uint32_t>> nested;  // (inner, outer)
    for (size_t i = 0; i < order.size(); i++) {
        const MESH_SHELL& o = sh[order[i]];
        for (size_t k = 0; k < order.size(); k++) {
            if (k == i) continue;
            const MESH_SHELL& s = sh[order[k]];
            if (s.lo[0] > o.hi[0]) break;
            if (s.lo[0] < o.lo[0]) continue;
            if (s.hi[0] <= o.hi[0] && s.lo[1] >= o.lo[1] && s.hi[1] <= o.hi[1] && s.lo[2] >= o.lo[2] &&
                s.hi[2] <= o.hi[2])
                nested.emplace_back(order[k], order[i]);
        }
    }
    if (!nested.empty()) {
        const size_t nt = size_t(in->triangles);
        std::vector<uint32_t> start(sh.size() + 1, 0);
        for (size_t t = 0; t < nt; t++)
            if (state[t] & FACET_SOLID) start[shellOf[t] + 1]++;
        for (size_t s = 0; s < sh.size(); s++) start[s + 1] += start[s];
        std::vector<uint32_t> facets(start[sh.size()]);
        std::vector<uint32_t> at(start.begin(), start.end() - 1);
        for (size_t t = 0; t < nt; t++)
            if (state[t] & FACET_SOLID) facets[at[shellOf[t]]++] = uint32_t(t);
        for (const auto& n : nested) {
            const VERTEX& p = in->vertices[3 * size_t(sh[n.first].firstFacet)];
            const double w = Winding(in->vertices, facets.data() + start[n.second],
                                     start[n.second + 1] - start[n.second], p);
            if (std::fabs(w) > 0.5)
                pairs.push_back(uint64_t(std::min(n.first, n.second)) << 32 | std::max(n.first, n.second));
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    }
    out->count = int64_t(pairs.size());
    out->items.clear();
    for (size_t i = 0; i < pairs.size() && i < cap; i++)
    {
        MESH_ITEM it = FacetItem(in->vertices, uint32_t(sh[size_t(pairs[i] >> 32)].firstFacet));
        it.other = sh[size_t(uint32_t(pairs[i]))].firstFacet;
        out->items.push_back(it);
    }
}

void Analyse(const MESH_INPUT* in, const MESH_JOIN* j, int threads, size_t cap, const std::vector<uint64_t>* given,
             MESH_REPORT* r) {
    const size_t nt = size_t(in->triangles);
    std::vector<uint8_t> state(nt);
    std::vector<PART_LISTS> facetLists(static_cast<size_t>(threads));
    MeshRunParts(threads, [&](int p) {
        size_t lo, hi;
        MeshPartRange(nt, threads, p, &lo, &hi);
        FacetPass(in, j, lo, hi, cap, state.data(), &facetLists[size_t(p)]);
    });
    r->facets = 0;
    for (const PART_LISTS& pl : facetLists) r->facets += int32_t(pl.facets);
    for (int kind : {MESH_DEGENERATE_FACETS, MESH_BAD_NORMALS, MESH_NONFINITE_FACETS})
        Merge(facetLists, kind, cap, &r->defects[kind]);
    // Every point is some facet's corner: only removed facets can leave points unused.
    if (size_t(r->facets) == nt) {
        r->points = int32_t(j->points.size());
    } else {
        std::vector<uint8_t> used(j->points.size(), 0);
        const uint32_t* c = j->corners.data();
        for (size_t t = 0; t < nt; t++)
            if (state[t] & FACET_IN) used[c[3 * t]] = used[c[3 * t + 1]] = used[c[3 * t + 2]] = 1;
        r->points = int32_t(std::count(used.begin(), used.end(), uint8_t(1)));
    }

    std::unique_ptr<std::atomic<uint32_t>[]> parent(new std::atomic<uint32_t>[nt]);
    MeshRunParts(threads, [&](int p) {
        size_t lo, hi;
        MeshPartRange(nt, threads, p, &lo, &hi);
        for (size_t t = lo; t < hi; t++) parent[t].store(uint32_t(t), std::memory_order_relaxed);
    });
    const std::vector<uint32_t> starts = MeshPartEdgeStarts(j, threads);
    std::vector<PART_LISTS> edgeLists(static_cast<size_t>(threads));
    const EDGE_CONTEXT cx{j, in->vertices, state.data(), parent.get(), cap};
    MeshRunParts(threads, [&](int p) { EdgePass(cx, threads, p, starts[size_t(p)], &edgeLists[size_t(p)]); });
    MeshRunParts(threads, [&](int p) {
        // (With one part no edge leaves its range: the lists are empty.)
        std::vector<uint64_t>& x = edgeLists[size_t(p)].crossing;
        for (uint64_t pair : x) Unite<true>(parent.get(), uint32_t(pair >> 32), uint32_t(pair));
        std::vector<uint64_t>().swap(x);
    });
    r->edges = 0;
    for (const PART_LISTS& pl : edgeLists) r->edges += pl.edges;
    for (int kind : {MESH_OPEN_EDGES, MESH_NONMANIFOLD_EDGES, MESH_FLIPPED_EDGES, MESH_DUPLICATE_FACETS})
        Merge(edgeLists, kind, cap, &r->defects[kind]);

    // Shells in facet order. Every parent is below its child, so by the time facet t is
    // reached its parent q holds either its shell number (q is a root) or its root.
    std::atomic<uint32_t>* pa = parent.get();
    std::vector<uint32_t> shellOf(nt, 0);
    std::vector<MESH_SHELL> shells;  // every shell's figures (the list keeps the first cap)
    for (size_t t = 0; t < nt; t++) {
        if (!(state[t] & FACET_EDGES)) continue;
        const uint32_t q = pa[t].load(std::memory_order_relaxed);
        uint32_t shell;
        if (q == t) {
            shell = uint32_t(shells.size());
            pa[t].store(SHELL_FLAG | shell, std::memory_order_relaxed);
            shells.push_back(MESH_SHELL{int32_t(t), 0, 0, 0, {0, 0, 0}, {0, 0, 0}, true, true, false});
        } else {
            const uint32_t pq = pa[q].load(std::memory_order_relaxed);
            const uint32_t root = (pq & SHELL_FLAG) ? q : pq;
            shell = pa[root].load(std::memory_order_relaxed) & ~SHELL_FLAG;
            pa[t].store(root, std::memory_order_relaxed);
        }
        shellOf[t] = shell;
        shells[shell].facets++;
    }
    r->shells = int32_t(shells.size());
    r->defects[MESH_NONMANIFOLD_VERTICES] = MESH_LIST{};
    NonManifoldPoints(j, state.data(), threads, cap, &r->defects[MESH_NONMANIFOLD_VERTICES]);

    parent.reset();
    ShellFigures(in, state.data(), shellOf, edgeLists, &shells);
    MESH_LIST& inside = r->defects[MESH_INSIDE_OUT_SHELLS];
    inside = MESH_LIST{};
    for (const MESH_SHELL& s : shells)
        if (s.insideOut) {
            inside.count++;
            if (inside.items.size() < cap) inside.items.push_back(FacetItem(in->vertices, uint32_t(s.firstFacet)));
        }

    std::vector<uint64_t> searched;
    if (!given) MeshCrossingPairs(in->vertices, j->corners.data(), state.data(), FACET_SOLID, nt, threads, &searched);
    const std::vector<uint64_t>& crossing = given ? *given : searched;
    MESH_LIST& cross = r->defects[MESH_INTERSECTING_FACETS];
    cross = MESH_LIST{};
    cross.count = int64_t(crossing.size());
    for (size_t i = 0; i < crossing.size() && i < cap; i++) {
        MESH_ITEM it = FacetItem(in->vertices, uint32_t(crossing[i] >> 32));
        it.other = int32_t(uint32_t(crossing[i]));
        cross.items.push_back(it);
    }
    OverlappingShells(in, state.data(), shellOf, shells, crossing, cap, &r->defects[MESH_OVERLAPPING_SHELLS]);
    if (shells.size() > cap) shells.resize(cap);
    r->shellList = std::move(shells);
}

}  // namespace

MESH_INPUT MeshInputOfObject(const STL_OBJ* obj) {
    MESH_INPUT in{};
    if (!obj) return in;
    const size_t n = obj->vertices.size() / 3;
    in.vertices = obj->vertices.data();
    in.triangles = n > size_t(MESH_MAX_TRIANGLES) ? MESH_MAX_TRIANGLES + 1 : int32_t(n);
    in.normals = obj->normals.data();
    in.normalCount = obj->normals.size();
    in.marks = obj->marks.data();
    in.markCount = obj->marks.size();
    return in;
}

MESH_REPORT* NewMeshReportWithCrossings(const MESH_INPUT* in, const MESH_JOIN* join, const MESH_OPTIONS* opt,
                                        const std::vector<uint64_t>* crossing) {
    if (!in || in->triangles < 0 || (in->triangles > 0 && !in->vertices)) return nullptr;
    if (join && (join->triangles != in->triangles || join->corners.size() != 3 * size_t(in->triangles)))
        return nullptr;
    MESH_JOIN* own = nullptr;
    if (!join) {
        own = NewMeshJoin(in->vertices, in->triangles, opt);
        if (!own) return nullptr;
        join = own;
    }
    MESH_INPUT input = *in;
    if (!input.normals) input.normalCount = 0;
    if (!input.marks) input.markCount = 0;
    const size_t cap = size_t(opt && opt->listCap > 0 ? opt->listCap : MESH_LIST_CAP);
    MESH_REPORT* r = nullptr;
    try {
        r = new MESH_REPORT();
        r->tolerance = join->tolerance;
        Analyse(&input, join, MeshThreads(opt ? opt->threads : 0, in->triangles), cap, crossing, r);
    } catch (const std::exception&) {
        delete r;
        r = nullptr;
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh report");
    }
    FreeMeshJoin(own);
    return r;
}

MESH_REPORT* NewMeshReport(const MESH_INPUT* in, const MESH_JOIN* join, const MESH_OPTIONS* opt) {
    return NewMeshReportWithCrossings(in, join, opt, nullptr);
}

MESH_REPORT* NewMeshReportOfObject(const STL_OBJ* obj, const MESH_OPTIONS* opt) {
    if (!obj) return nullptr;
    const MESH_INPUT in = MeshInputOfObject(obj);
    if (in.triangles > MESH_MAX_TRIANGLES) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh too large to check");
        return nullptr;
    }
    return NewMeshReport(&in, nullptr, opt);
}

void FreeMeshReport(MESH_REPORT* report) { delete report; }

const char* MeshDefectName(int kind) {
    static const char* const names[MESH_DEFECT_KINDS] = {
        "open edges", "non-manifold edges", "flipped edges", "degenerate facets",
        "duplicate facets", "stored normals against the winding", "non-finite coordinates",
        "inside-out shells", "non-manifold vertices", "intersecting facets", "overlapping shells",
    };
    return kind >= 0 && kind < MESH_DEFECT_KINDS ? names[kind] : nullptr;
}
