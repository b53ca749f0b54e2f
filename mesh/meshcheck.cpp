// meshcheck.cpp - the defect report: a pass over the facets (degenerate, normals,
// non-finite), a pass over the edges (open, non-manifold, flipped, duplicates, and the
// shells through a union-find shared by the parts), then the shells counted in order.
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
};

constexpr uint32_t SHELL_FLAG = 0x80000000u;  // in a flattened parent entry: shell number

// Defect lists of one part, merged in part order so that lists keep a fixed order.
struct PART_LISTS {
    MESH_LIST list[MESH_DEFECT_KINDS];
    int64_t facets = 0;
    int64_t edges = 0;
    std::vector<uint64_t> crossing;  // facet pairs to unite whose edge leaves the part's range
};

void Add(PART_LISTS* pl, int kind, size_t cap, const MESH_ITEM& item) {
    MESH_LIST& l = pl->list[kind];
    l.count++;
    if (l.items.size() < cap) l.items.push_back(item);
}

MESH_ITEM FacetItem(uint32_t t) { return MESH_ITEM{int32_t(t), -1, 0, VERTEX{0, 0, 0}, VERTEX{0, 0, 0}}; }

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
            Add(pl, MESH_NONFINITE_FACETS, cap, FacetItem(uint32_t(t)));
            if (repeated) Add(pl, MESH_DEGENERATE_FACETS, cap, FacetItem(uint32_t(t)));
            continue;
        }
        const double ex = double(v[1].x) - v[0].x, ey = double(v[1].y) - v[0].y, ez = double(v[1].z) - v[0].z;
        const double fx = double(v[2].x) - v[0].x, fy = double(v[2].y) - v[0].y, fz = double(v[2].z) - v[0].z;
        const double nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
        const bool zeroArea = nx == 0.0 && ny == 0.0 && nz == 0.0;
        if (repeated || zeroArea) {
            Add(pl, MESH_DEGENERATE_FACETS, cap, FacetItem(uint32_t(t)));
        } else if (t < normalCount) {
            const NORMAL& s = normals[t];
            if ((s.x != 0.0f || s.y != 0.0f || s.z != 0.0f) && s.x * nx + s.y * ny + s.z * nz < 0.0)
                Add(pl, MESH_BAD_NORMALS, cap, FacetItem(uint32_t(t)));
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
            if (SameWay(c, u0, u1, a))
                Add(pl, MESH_FLIPPED_EDGES, cx.cap,
                    MESH_ITEM{int32_t(f0), int32_t(f1), 2, j->points[a], j->points[b]});
            const uint32_t t0 = ThirdPoint(c, f0, a, b), t1 = ThirdPoint(c, f1, a, b);
            if (t0 == t1 && t0 > b) {
                MESH_ITEM d = FacetItem(f1);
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
        if (k == 1) {
            Add(pl, MESH_OPEN_EDGES, cx.cap, item());
            return;
        }
        const uint32_t f0 = UseFacet(uses[0]);
        for (size_t i = 1; i < k; i++) unite(f0, UseFacet(uses[i]));
        if (k > 2)
            Add(pl, MESH_NONMANIFOLD_EDGES, cx.cap, item());
        else if (SameWay(c, uses[0], uses[1], a))
            Add(pl, MESH_FLIPPED_EDGES, cx.cap, item());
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
            MESH_ITEM d = FacetItem(uint32_t(third[i]));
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

void Analyse(const MESH_INPUT* in, const MESH_JOIN* j, int threads, size_t cap, MESH_REPORT* r) {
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
    const EDGE_CONTEXT cx{j, state.data(), parent.get(), cap};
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
    r->shells = 0;
    r->shellList.clear();
    for (size_t t = 0; t < nt; t++) {
        if (!(state[t] & FACET_EDGES)) continue;
        const uint32_t q = pa[t].load(std::memory_order_relaxed);
        uint32_t shell;
        if (q == t) {
            shell = uint32_t(r->shells++);
            pa[t].store(SHELL_FLAG | shell, std::memory_order_relaxed);
            if (r->shellList.size() < cap) r->shellList.push_back(MESH_SHELL{int32_t(t), 0});
        } else {
            const uint32_t pq = pa[q].load(std::memory_order_relaxed);
            const uint32_t root = (pq & SHELL_FLAG) ? q : pq;
            shell = pa[root].load(std::memory_order_relaxed) & ~SHELL_FLAG;
            pa[t].store(root, std::memory_order_relaxed);
        }
        if (shell < r->shellList.size()) r->shellList[shell].facets++;
    }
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

MESH_REPORT* NewMeshReport(const MESH_INPUT* in, const MESH_JOIN* join, const MESH_OPTIONS* opt) {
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
        Analyse(&input, join, MeshThreads(opt ? opt->threads : 0, in->triangles), cap, r);
    } catch (const std::exception&) {
        delete r;
        r = nullptr;
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh report");
    }
    FreeMeshJoin(own);
    return r;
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
    };
    return kind >= 0 && kind < MESH_DEFECT_KINDS ? names[kind] : nullptr;
}
