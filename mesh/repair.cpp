// repair.cpp - the repair steps of repair.h over facets held as three point indices
// into the join's points. The edges (uses grouped by their two points) are built once
// for the orientation walk, follow its flips, and serve the hole fill and the outward
// turn (a shell drop builds them again); then the reports before and after.
#include "mesh/repair.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/tkerrors.h"
#include "formats/stl.h"
#include "formats/stlobj.h"
#include "mesh/meshwork.h"

namespace {

typedef std::array<uint32_t, 3> TRI;

// Edges of a facet list: the uses (3 * facet + side) grouped by edge.
struct EDGES {
    std::vector<uint32_t> start;   // per edge: its first entry in uses; one more at the end
    std::vector<uint32_t> uses;    // grouped by edge
    std::vector<uint32_t> edgeOf;  // per use: its edge
    std::vector<uint32_t> pointEdges;  // per point: its first edge to a higher point; one more at the end

    uint32_t count(uint32_t e) const { return start[e + 1] - start[e]; }
};

// The uses are bucketed by their lower point (a counting pass, in use order) and each
// bucket is sorted by the upper point: edges come in key order with their uses in use
// order, as one sort of (key, use) pairs would give, in time linear in the facets.
// `points` bounds the point indices.
EDGES BuildEdges(const std::vector<TRI>& tris, size_t points) {
    const size_t nu = 3 * tris.size();
    std::vector<uint32_t> at(points + 1, 0);
    for (const TRI& t : tris)
        for (uint32_t s = 0; s < 3; s++) at[std::min(t[s], t[(s + 1) % 3]) + 1]++;
    for (size_t p = 0; p < points; p++) at[p + 1] += at[p];
    std::vector<uint64_t> byLow(nu);  // per use, in buckets: upper point << 32 | use
    {
        std::vector<uint32_t> fill(at.begin(), at.end() - 1);
        for (size_t t = 0; t < tris.size(); t++)
            for (uint32_t s = 0; s < 3; s++) {
                const uint32_t a = tris[t][s], b = tris[t][(s + 1) % 3];
                byLow[fill[std::min(a, b)]++] = uint64_t(std::max(a, b)) << 32 | uint32_t(3 * t + s);
            }
    }
    EDGES e;
    e.uses.resize(nu);
    e.edgeOf.resize(nu);
    e.start.reserve(nu / 2 + 2);
    e.pointEdges.resize(points + 1);
    for (size_t p = 0; p < points; p++) {
        e.pointEdges[p] = uint32_t(e.start.size());
        uint64_t* first = byLow.data() + at[p];
        uint64_t* last = byLow.data() + at[p + 1];
        for (uint64_t* i = first + 1; i < last; i++) {  // a handful each: insertion sort
            const uint64_t x = *i;
            uint64_t* k = i;
            for (; k > first && k[-1] > x; k--) *k = k[-1];
            *k = x;
        }
        for (uint64_t* i = first; i < last; i++) {
            const size_t n = size_t(i - byLow.data());
            if (i == first || (*i >> 32) != (i[-1] >> 32)) e.start.push_back(uint32_t(n));
            const uint32_t u = uint32_t(*i);
            e.uses[n] = u;
            e.edgeOf[u] = uint32_t(e.start.size() - 1);
        }
    }
    e.pointEdges[points] = uint32_t(e.start.size());
    e.start.push_back(uint32_t(nu));
    return e;
}

// The point a use starts at.
inline uint32_t UseFrom(const std::vector<TRI>& tris, uint32_t u) { return tris[u / 3][u % 3]; }
inline uint32_t UseTo(const std::vector<TRI>& tris, uint32_t u) { return tris[u / 3][(u % 3 + 1) % 3]; }

inline uint64_t Key(uint32_t a, uint32_t b) { return uint64_t(std::min(a, b)) << 32 | std::max(a, b); }

inline void Flip(TRI* t) { std::swap((*t)[1], (*t)[2]); }

// The edge of ed between points a and b: the edges of the lower point lie together
// (BuildEdges numbers edges in key order); MESH_NONE when there is none.
uint32_t EdgeBetween(const std::vector<TRI>& tris, const EDGES& ed, uint32_t a, uint32_t b) {
    const uint32_t lo = std::min(a, b), hi = std::max(a, b);
    for (uint32_t e = ed.pointEdges[lo]; e < ed.pointEdges[lo + 1]; e++) {
        const uint32_t u = ed.uses[ed.start[e]];
        if (std::max(UseFrom(tris, u), UseTo(tris, u)) == hi) return e;
    }
    return MESH_NONE;
}

// Shells through every shared edge (non-manifold ones too): per facet, its shell number
// in order of the shells' lowest facets.
// `more(unite)` may unite further facets (those past the edges' facets).
template <class F>
std::vector<uint32_t> Shells(const std::vector<TRI>& tris, const EDGES& ed, uint32_t* shellCount, F&& more) {
    const size_t n = tris.size();
    std::vector<uint32_t> parent(n);
    for (size_t t = 0; t < n; t++) parent[t] = uint32_t(t);
    auto find = [&](uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (size_t e = 0; e + 1 < ed.start.size(); e++)
        for (uint32_t i = ed.start[e] + 1; i < ed.start[e + 1]; i++) {
            uint32_t x = find(ed.uses[ed.start[e]] / 3), y = find(ed.uses[i] / 3);
            if (x != y) parent[std::max(x, y)] = std::min(x, y);
        }
    more([&](uint32_t a, uint32_t b) {
        const uint32_t x = find(a), y = find(b);
        if (x != y) parent[std::max(x, y)] = std::min(x, y);
    });
    std::vector<uint32_t> shell(n);
    uint32_t count = 0;
    for (size_t t = 0; t < n; t++) {
        const uint32_t r = find(uint32_t(t));
        shell[t] = r == t ? count++ : shell[r];  // a root is its shell's lowest facet
    }
    *shellCount = count;
    return shell;
}
std::vector<uint32_t> Shells(const std::vector<TRI>& tris, const EDGES& ed, uint32_t* shellCount) {
    return Shells(tris, ed, shellCount, [](auto&&) {});
}

bool Finite(const VERTEX& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

struct D3 {
    double x, y, z;
};
D3 Of(const VERTEX& p) { return D3{p.x, p.y, p.z}; }
D3 Sub(D3 a, D3 b) { return D3{a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 Cross(D3 a, D3 b) { return D3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool ZeroArea(const std::vector<VERTEX>& pts, const TRI& t) {
    const D3 n = Cross(Sub(Of(pts[t[1]]), Of(pts[t[0]])), Sub(Of(pts[t[2]]), Of(pts[t[0]])));
    return n.x == 0.0 && n.y == 0.0 && n.z == 0.0;
}

// [SECTION] Orientation
// Turns facet f over in tris and in its edges: sides 0 and 2 trade places (the corners
// a, b, c become a, c, b), side 1 runs the other way on the same edge.
void FlipWithEdges(std::vector<TRI>& tris, EDGES& ed, uint32_t f) {
    Flip(&tris[f]);
    const uint32_t u0 = 3 * f, u2 = 3 * f + 2;
    const uint32_t e0 = ed.edgeOf[u0], e2 = ed.edgeOf[u2];
    for (uint32_t i = ed.start[e0]; i < ed.start[e0 + 1]; i++)
        if (ed.uses[i] == u0) ed.uses[i] = u2;
    for (uint32_t i = ed.start[e2]; i < ed.start[e2 + 1]; i++)
        if (ed.uses[i] == u2) ed.uses[i] = u0;
    ed.edgeOf[u0] = e2, ed.edgeOf[u2] = e0;
}

// Step 5 of repair.h; returns the facets flipped. ed (the edges of tris) follows the
// flips; the uses of an edge may then be out of order.
int32_t MakeConsistent(std::vector<TRI>& tris, EDGES& ed) {
    const size_t n = tris.size();
    std::vector<uint8_t> seen(n, 0), flip(n, 0);
    std::vector<uint32_t> comp;
    int32_t flipped = 0;
    for (size_t s0 = 0; s0 < n; s0++) {
        if (seen[s0]) continue;
        comp.clear();
        comp.push_back(uint32_t(s0));
        seen[s0] = 1;
        for (size_t q = 0; q < comp.size(); q++) {  // comp doubles as the queue
            const uint32_t f = comp[q];
            for (uint32_t s = 0; s < 3; s++) {
                const uint32_t u = 3 * f + s, e = ed.edgeOf[u];
                if (ed.count(e) != 2) continue;
                const uint32_t w = ed.uses[ed.start[e]] == u ? ed.uses[ed.start[e] + 1] : ed.uses[ed.start[e]];
                const uint32_t g = w / 3;
                if (seen[g]) continue;
                const uint32_t fFrom = flip[f] ? UseTo(tris, u) : UseFrom(tris, u);
                flip[g] = fFrom == UseFrom(tris, w);  // runs it the same way: turn g
                seen[g] = 1;
                comp.push_back(g);
            }
        }
        size_t turned = 0;
        for (uint32_t f : comp) turned += flip[f];
        const bool invert = 2 * turned > comp.size();  // the other orientation flips fewer
        for (uint32_t f : comp) {
            if (bool(flip[f]) != invert) {
                FlipWithEdges(tris, ed, f);
                flipped++;
            }
        }
    }
    return flipped;
}

// Step 8; returns the shells turned. ed holds the edges of the facets before the fill
// and fillUses the uses of each edge by the facets it added (after them in tris). A
// fill leaves each edge it touches used by exactly two facets, so the open edges are
// those of ed used once and not by the fill; the added facets join the shells of the
// edges they share.
int32_t TurnOutward(const std::vector<VERTEX>& pts, std::vector<TRI>& tris, const EDGES& ed,
                    const std::unordered_map<uint64_t, uint32_t>& fillUses) {
    const size_t before = ed.edgeOf.size() / 3;
    uint32_t shells = 0;
    const std::vector<uint32_t> shell = Shells(tris, ed, &shells, [&](auto&& unite) {
        std::unordered_map<uint64_t, uint32_t> firstAdded;  // fill-only edge -> an added facet on it
        for (size_t t = before; t < tris.size(); t++)
            for (uint32_t s = 0; s < 3; s++) {
                const uint32_t a = tris[t][s], b = tris[t][(s + 1) % 3];
                const uint32_t e = EdgeBetween(tris, ed, a, b);
                if (e != MESH_NONE) {
                    unite(uint32_t(t), ed.uses[ed.start[e]] / 3);
                } else {
                    const auto in = firstAdded.emplace(Key(a, b), uint32_t(t));
                    if (!in.second) unite(uint32_t(t), in.first->second);
                }
            }
    });
    std::vector<uint8_t> open(shells, 0);
    std::vector<double> volume(shells, 0.0);
    std::vector<uint32_t> origin(shells, MESH_NONE);
    for (size_t e = 0; e + 1 < ed.start.size(); e++) {
        if (ed.count(uint32_t(e)) != 1) continue;
        const uint32_t u = ed.uses[ed.start[e]];
        if (!fillUses.count(Key(UseFrom(tris, u), UseTo(tris, u)))) open[shell[u / 3]] = 1;
    }
    for (size_t t = 0; t < tris.size(); t++) {
        const uint32_t s = shell[t];
        if (origin[s] == MESH_NONE) origin[s] = tris[t][0];
        // Taken about a point of the shell: the sum is the same, with less cancellation.
        const D3 o = Of(pts[origin[s]]);
        const D3 a = Sub(Of(pts[tris[t][0]]), o), b = Sub(Of(pts[tris[t][1]]), o), c = Sub(Of(pts[tris[t][2]]), o);
        volume[s] += Dot(a, Cross(b, c)) / 6.0;
    }
    int32_t turned = 0;
    std::vector<uint8_t> turn(shells, 0);
    for (uint32_t s = 0; s < shells; s++)
        if (!open[s] && volume[s] < 0.0) turn[s] = 1, turned++;
    for (size_t t = 0; t < tris.size(); t++)
        if (turn[shell[t]]) Flip(&tris[t]);
    return turned;
}

// [SECTION] Holes
// Fills one loop of points (in the direction the new facets run) by ear clipping in
// the plane of its Newell normal; a fan when no ear is left. Returns true when it fell
// back to the fan.
bool FillLoop(const std::vector<VERTEX>& pts, const std::vector<uint32_t>& loop, std::vector<TRI>* out) {
    const size_t k = loop.size();
    D3 nn{0, 0, 0};
    for (size_t i = 0; i < k; i++) {
        const D3 p = Of(pts[loop[i]]), q = Of(pts[loop[(i + 1) % k]]);
        nn.x += (p.y - q.y) * (p.z + q.z);
        nn.y += (p.z - q.z) * (p.x + q.x);
        nn.z += (p.x - q.x) * (p.y + q.y);
    }
    std::vector<uint32_t> left(loop);
    auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
        TRI t{a, b, c};
        if (a != b && b != c && c != a && !ZeroArea(pts, t)) out->push_back(t);
    };
    auto fan = [&] {
        for (size_t i = 1; i + 1 < left.size(); i++) emit(left[0], left[i], left[i + 1]);
        return true;
    };
    const double len = std::sqrt(Dot(nn, nn));
    if (!(len > 0.0)) return fan();
    const D3 nz{nn.x / len, nn.y / len, nn.z / len};
    // u across the normal's smallest component, v = n x u: (u, v, n) right-handed, so the
    // loop runs counter-clockwise in (u, v).
    const double ax = std::fabs(nz.x), ay = std::fabs(nz.y), az = std::fabs(nz.z);
    const D3 axis = ax <= ay && ax <= az ? D3{1, 0, 0} : ay <= az ? D3{0, 1, 0} : D3{0, 0, 1};
    D3 u = Cross(nz, axis);
    const double ul = std::sqrt(Dot(u, u));
    u = D3{u.x / ul, u.y / ul, u.z / ul};
    const D3 v = Cross(nz, u);
    const D3 o = Of(pts[loop[0]]);
    std::vector<double> qx(k), qy(k);
    std::vector<size_t> at(k);  // position in the loop of each entry of left
    for (size_t i = 0; i < k; i++) {
        const D3 d = Sub(Of(pts[loop[i]]), o);
        qx[i] = Dot(d, u), qy[i] = Dot(d, v);
        at[i] = i;
    }
    auto cross2 = [&](size_t a, size_t b, size_t c) {
        return (qx[b] - qx[a]) * (qy[c] - qy[b]) - (qy[b] - qy[a]) * (qx[c] - qx[b]);
    };
    // The search goes on from the last ear clipped rather than from the loop's start, so
    // a hole whose ears come in order (most do) costs one pass.
    size_t i = 0, tried = 0;
    while (left.size() > 3) {
        const size_t r = left.size();
        if (tried >= r) return fan();  // a whole round without an ear
        i %= r;
        const size_t ip = (i + r - 1) % r, in = (i + 1) % r;
        const size_t a = at[ip], b = at[i], c = at[in];
        bool ear = cross2(a, b, c) > 0.0;  // reflex or straight: no ear
        for (size_t j = 0; j < r && ear; j++) {
            const size_t p = at[j];
            if (j == ip || j == i || j == in) continue;
            const uint32_t pp = loop[p];
            if (pp == loop[a] || pp == loop[b] || pp == loop[c]) continue;  // the same point again
            ear = !(cross2(a, b, p) >= 0.0 && cross2(b, c, p) >= 0.0 && cross2(c, a, p) >= 0.0);
        }
        if (!ear) {
            i++, tried++;
            continue;
        }
        emit(loop[a], loop[b], loop[c]);
        left.erase(left.begin() + long(i));
        at.erase(at.begin() + long(i));
        if (i > 0) i--;  // the corner before the clipped one may have become an ear
        tried = 0;
    }
    emit(left[0], left[1], left[2]);
    return false;
}

// Step 7: chains the open edges into loops and fills them.
void FillHoles(const std::vector<VERTEX>& pts, std::vector<TRI>& tris, const EDGES& ed,
               std::unordered_map<uint64_t, uint32_t>& fillUses, MESH_REPAIR_RESULT* r) {
    // Boundary edges b -> a of each open edge a -> b, by their start point.
    std::vector<std::pair<uint32_t, uint32_t>> from;  // (start, end)
    for (size_t e = 0; e + 1 < ed.start.size(); e++) {
        if (ed.count(uint32_t(e)) != 1) continue;
        const uint32_t u = ed.uses[ed.start[e]];
        from.emplace_back(UseTo(tris, u), UseFrom(tris, u));
    }
    std::sort(from.begin(), from.end());
    std::vector<uint8_t> used(from.size(), 0);
    auto next = [&](uint32_t p) -> size_t {
        auto it = std::lower_bound(from.begin(), from.end(), std::make_pair(p, uint32_t(0)));
        for (; it != from.end() && it->first == p; ++it)
            if (!used[size_t(it - from.begin())]) return size_t(it - from.begin());
        return from.size();
    };
    auto edgeBetween = [&](uint32_t a, uint32_t b) { return EdgeBetween(tris, ed, a, b); };
    auto Existing = [&](uint64_t key) -> uint32_t {
        const uint32_t e = edgeBetween(uint32_t(key >> 32), uint32_t(key));
        return e == MESH_NONE ? 0 : ed.count(e);
    };
    // Whether an existing facet has the three points of t: one on t's first edge whose
    // third point is t's third.
    auto repeats = [&](const TRI& t) {
        const uint32_t e = edgeBetween(t[0], t[1]);
        if (e == MESH_NONE) return false;
        for (uint32_t i = ed.start[e]; i < ed.start[e + 1]; i++) {
            const TRI& f = tris[ed.uses[i] / 3];
            if (f[0] + f[1] + f[2] - t[0] - t[1] == t[2]) return true;  // (wraps back)
        }
        return false;
    };
    std::unordered_map<uint64_t, uint32_t> cand;  // edges of the fill tried (fillUses: of those taken)
    std::vector<uint32_t> loop, stack;
    std::vector<std::vector<uint32_t>> pinched;
    std::unordered_map<uint32_t, size_t> onStack;  // point -> its place in stack
    std::vector<TRI> added;
    // Fills one simple loop unless the fill would make an edge non-manifold or repeat a facet.
    auto fill = [&](const std::vector<uint32_t>& ring) {
        const size_t before = added.size();
        const bool fanned = FillLoop(pts, ring, &added);
        // Every edge of the fill must end up used by exactly two facets: a diagonal
        // that runs along an existing edge (a slit between near corners, a loop through
        // a pinch point) would make it non-manifold, so such a loop stays open.
        cand.clear();
        for (size_t t = before; t < added.size(); t++)
            for (uint32_t s = 0; s < 3; s++) cand[Key(added[t][s], added[t][(s + 1) % 3])]++;
        bool fits = true;
        for (const auto& kc : cand) {
            const auto it = fillUses.find(kc.first);
            fits = fits && Existing(kc.first) + (it == fillUses.end() ? 0 : it->second) + kc.second == 2;
        }
        // A lone facet's own edges: its back would be no fill.
        if (!fits || std::any_of(added.begin() + long(before), added.end(), repeats)) {
            added.resize(before);
            return;
        }
        for (const auto& kc : cand) fillUses[kc.first] += kc.second;
        if (added.size() > before) r->holesFilled++, r->holesFanned += fanned;
    };
    for (size_t h = 0; h < from.size(); h++) {
        if (used[h]) continue;
        used[h] = 1;
        loop.assign(1, from[h].first);
        uint32_t at = from[h].second;
        bool closed = true;
        while (at != loop[0]) {
            const size_t x = next(at);
            if (x == from.size()) {
                closed = false;
                break;
            }
            used[x] = 1;
            loop.push_back(at);
            at = from[x].second;
        }
        if (!closed) continue;
        // Holes that touch at a point chain into one walk through that point twice: the
        // walk is cut there into simple loops, each filled on its own.
        pinched.clear();
        stack.clear();
        onStack.clear();
        for (uint32_t p : loop) {
            const auto seen = onStack.find(p);
            if (seen == onStack.end()) {
                onStack.emplace(p, stack.size());
                stack.push_back(p);
                continue;
            }
            const size_t i = seen->second;
            pinched.emplace_back(stack.begin() + long(i), stack.end());
            for (size_t j = i + 1; j < stack.size(); j++) onStack.erase(stack[j]);
            stack.resize(i + 1);
        }
        pinched.push_back(stack);
        for (const std::vector<uint32_t>& simple : pinched)
            if (simple.size() >= 3) fill(simple);
    }
    r->facetsAdded = int32_t(added.size());
    tris.insert(tris.end(), added.begin(), added.end());
}

// Step 6; keeps the facets of shells of at least `under` facets (and their sources).
void DropSmallShells(std::vector<TRI>& tris, std::vector<uint32_t>& src, const EDGES& ed, int under,
                     MESH_REPAIR_RESULT* r) {
    uint32_t shells = 0;
    const std::vector<uint32_t> shell = Shells(tris, ed, &shells);
    std::vector<uint32_t> size(shells, 0);
    for (uint32_t s : shell) size[s]++;
    for (uint32_t s = 0; s < shells; s++)
        if (size[s] < uint32_t(under)) r->shellsDropped++, r->shellFacetsDropped += int32_t(size[s]);
    size_t kept = 0;
    for (size_t t = 0; t < tris.size(); t++)
        if (size[shell[t]] >= uint32_t(under)) tris[kept] = tris[t], src[kept++] = src[t];
    tris.resize(kept);
    src.resize(kept);
}

// Step 4: drops every facet with the same three points as an earlier one. The facets
// are bucketed by their lowest point (a counting pass, in facet order) and each bucket
// is sorted by the other two points, then by facet.
void DropDuplicates(std::vector<TRI>& tris, std::vector<uint32_t>& src, size_t points, MESH_REPAIR_RESULT* r) {
    const size_t n = tris.size();
    std::vector<uint32_t> at(points + 1, 0);
    std::vector<TRI> sorted(n);
    for (size_t t = 0; t < n; t++) {
        TRI k = tris[t];
        if (k[0] > k[1]) std::swap(k[0], k[1]);
        if (k[1] > k[2]) std::swap(k[1], k[2]);
        if (k[0] > k[1]) std::swap(k[0], k[1]);
        sorted[t] = k;
        at[k[0] + 1]++;
    }
    for (size_t p = 0; p < points; p++) at[p + 1] += at[p];
    struct REST {
        uint64_t key;  // the two higher points
        uint32_t facet;
        bool operator<(const REST& o) const { return key != o.key ? key < o.key : facet < o.facet; }
    };
    std::vector<REST> byLow(n);
    {
        std::vector<uint32_t> fill(at.begin(), at.end() - 1);
        for (size_t t = 0; t < n; t++)
            byLow[fill[sorted[t][0]]++] = REST{uint64_t(sorted[t][1]) << 32 | sorted[t][2], uint32_t(t)};
    }
    std::vector<TRI>().swap(sorted);
    std::vector<uint8_t> drop(n, 0);
    for (size_t p = 0; p < points; p++) {
        REST* first = byLow.data() + at[p];
        REST* last = byLow.data() + at[p + 1];
        if (last - first < 2) continue;
        std::sort(first, last);
        for (REST* i = first + 1; i < last; i++)
            if (i->key == i[-1].key) drop[i->facet] = 1, r->duplicateDropped++;
    }
    size_t kept = 0;
    for (size_t t = 0; t < n; t++)
        if (!drop[t]) tris[kept] = tris[t], src[kept++] = src[t];
    tris.resize(kept);
    src.resize(kept);
}

struct JoinFree {
    void operator()(MESH_JOIN* j) const { FreeMeshJoin(j); }
};
struct ReportFree {
    void operator()(MESH_REPORT* r) const { FreeMeshReport(r); }
};

int Repair(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount, const NORMAL* normalsIn,
           size_t normalCount, const MESH_REPAIR_OPTIONS& opt, std::vector<VERTEX>* vertices, std::vector<NORMAL>* normals,
           MESH_REPAIR_RESULT* r) {
    // 1. The facets taken, joined.
    std::vector<VERTEX> in;
    in.reserve(3 * size_t(triangles));
    for (int32_t t = 0; t < triangles;) {  // runs of facets taken, copied whole
        int32_t end = t;
        while (end < triangles && !(size_t(end) < markCount && (marks[end] & MARK_REMOVED))) end++;
        in.insert(in.end(), v + 3 * size_t(t), v + 3 * size_t(end));
        t = end + 1;
    }
    r->facetsIn = int32_t(in.size() / 3);
    const MESH_OPTIONS mopt{opt.tolerance > 0.0f ? opt.tolerance : 0.0f, opt.threads, 1};
    std::unique_ptr<MESH_JOIN, JoinFree> join(NewMeshJoin(in.data(), r->facetsIn, &mopt));
    if (!join) return 1;
    const std::vector<VERTEX> pts(join->points.begin(), join->points.end());
    // 2. and 3., on the threads: each part marks and counts its range of facets, then
    // places the facets kept after those of the parts before it.
    const size_t nIn = size_t(r->facetsIn);
    std::vector<uint8_t> solid(nIn, 0);  // per facet taken: kept by steps 2 and 3
    const int parts = MeshThreads(opt.threads, int64_t(nIn));
    struct COUNTS {
        int64_t stitched = 0;
        int32_t nonFinite = 0, degenerate = 0;
        size_t kept = 0, at = 0;
    };
    std::vector<COUNTS> counts(static_cast<size_t>(parts));
    const uint32_t* corners = join->corners.data();
    MeshRunParts(parts, [&](int part) {
        size_t lo, hi;
        MeshPartRange(nIn, parts, part, &lo, &hi);
        COUNTS& n = counts[size_t(part)];
        for (size_t t = lo; t < hi; t++) {
            const uint32_t* c = corners + 3 * t;
            bool finite = true;
            for (int k = 0; k < 3; k++) {
                const VERTEX& a = in[3 * t + size_t(k)];
                const VERTEX& p = pts[c[k]];
                finite = finite && Finite(a);
                if (Finite(a) && !(a.x == p.x && a.y == p.y && a.z == p.z))
                    n.stitched++;  // (-0.0 against 0.0 is no move)
            }
            const TRI f{c[0], c[1], c[2]};
            if (!finite) {
                n.nonFinite++;
            } else if (f[0] == f[1] || f[1] == f[2] || f[2] == f[0] || ZeroArea(pts, f)) {
                n.degenerate++;
            } else {
                solid[t] = 1;
                n.kept++;
            }
        }
    });
    size_t kept = 0;
    for (COUNTS& n : counts) {
        r->cornersStitched += n.stitched;
        r->nonFiniteDropped += n.nonFinite;
        r->degenerateDropped += n.degenerate;
        n.at = kept;
        kept += n.kept;
    }
    std::vector<TRI> tris(kept);
    std::vector<uint32_t> src(kept);  // per facet kept: its index among the facets taken
    MeshRunParts(parts, [&](int part) {
        size_t lo, hi;
        MeshPartRange(nIn, parts, part, &lo, &hi);
        size_t at = counts[size_t(part)].at;
        for (size_t t = lo; t < hi; t++)
            if (solid[t]) {
                const uint32_t* c = corners + 3 * t;
                tris[at] = TRI{c[0], c[1], c[2]};
                src[at++] = uint32_t(t);
            }
    });
    // 4. Duplicates: the first of each set of three points stays.
    DropDuplicates(tris, src, pts.size(), r);
    // 5. - 8.
    {
        EDGES ed = BuildEdges(tris, pts.size());
        r->facetsFlipped = MakeConsistent(tris, ed);
        if (opt.dropShellsUnder > 0) {
            DropSmallShells(tris, src, ed, opt.dropShellsUnder, r);
            ed = BuildEdges(tris, pts.size());
        }
        std::unordered_map<uint64_t, uint32_t> fillUses;
        FillHoles(pts, tris, ed, fillUses, r);
        r->shellsTurned = TurnOutward(pts, tris, ed, fillUses);
    }
    const size_t keptIn = tris.size() - size_t(r->facetsAdded);
    // 9. The result.
    vertices->resize(3 * tris.size());
    normals->resize(tris.size());
    const int outParts = MeshThreads(opt.threads, int64_t(tris.size()));
    MeshRunParts(outParts, [&](int part) {
        size_t lo, hi;
        MeshPartRange(tris.size(), outParts, part, &lo, &hi);
        for (size_t t = lo; t < hi; t++) {
            VERTEX* o = &(*vertices)[3 * t];
            for (int k = 0; k < 3; k++) o[k] = pts[tris[t][size_t(k)]];
            NORMAL& n = (*normals)[t];
            n = NORMAL{0, 0, 0};
            ComputeNormal(o, &n.x, &n.y, &n.z);
        }
    });
    r->facetsOut = int32_t(tris.size());

    // The reports before and after. The stored normals of the facets taken, for the
    // report before.
    std::vector<NORMAL> takenNormals;
    const NORMAL* nin = normalsIn;
    size_t ninCount = normalsIn ? normalCount : 0;
    if (normalsIn && size_t(r->facetsIn) != size_t(triangles)) {
        for (size_t t = 0; t < normalCount && t < size_t(triangles); t++)
            if (!(t < markCount && (marks[t] & MARK_REMOVED))) takenNormals.push_back(normalsIn[t]);
        nin = takenNormals.data();
        ninCount = takenNormals.size();
    }
    MESH_INPUT before{in.data(), r->facetsIn, nin, ninCount, nullptr, 0};
    const MESH_INPUT after{vertices->data(), r->facetsOut, normals->data(), normals->size(), nullptr, 0};
    const MESH_OPTIONS copt{0.0f, opt.threads, 1};
    std::unique_ptr<MESH_REPORT, ReportFree> reportIn, reportOut;
    // The result's corners are the points' own positions, so its join is known (made
    // once the report before is done with its own).
    static_assert(sizeof(TRI) == 3 * sizeof(uint32_t), "facets are read as one array of corners");
    std::unique_ptr<MESH_JOIN, JoinFree> joinOut;
    auto joinResult = [&] {
        joinOut.reset(NewMeshJoinOfPoints(pts.data(), pts.size(), tris.empty() ? nullptr : tris[0].data(),
                                          r->facetsOut, opt.threads));
        return joinOut != nullptr;
    };
    if (mopt.tolerance > 0.0f) {
        // The report before joins exactly, the repair did not: nothing to share.
        join.reset();
        reportIn.reset(NewMeshReport(&before, nullptr, &copt));
        if (!reportIn) return 1;
        if (!joinResult()) return 1;
        reportOut.reset(NewMeshReportWithCrossings(&after, joinOut.get(), &copt, nullptr));
    } else {
        // An exact repair moves no corner, so both reports' crossing facets come from one
        // search over the facets taken and the facets filled in: the report before
        // takes the pairs among the first, the report after those among the facets kept
        // and added, renumbered (kept facets keep their order and the added ones follow,
        // so the pairs stay sorted). The search takes the facets each report takes as
        // solid: those steps 2 and 3 kept (finite, three points, non-zero area) and the
        // added ones; a facet turned over tests the same (see MeshFacetsCross).
        const size_t nin3 = 3 * size_t(r->facetsIn), added = tris.size() - keptIn;
        solid.resize(size_t(r->facetsIn) + added, 1);
        std::vector<uint32_t> outOf(size_t(r->facetsIn), MESH_NONE);  // taken facet -> result facet
        for (size_t t = 0; t < keptIn; t++) outOf[src[t]] = uint32_t(t);
        std::vector<uint32_t> corners(join->corners.begin(), join->corners.end());
        for (size_t i = 0; i < added; i++) {
            const TRI& f = tris[keptIn + i];
            for (int k = 0; k < 3; k++) in.push_back(pts[f[size_t(k)]]), corners.push_back(f[size_t(k)]);
        }
        std::vector<uint64_t> pairs, pairsIn, pairsOut;
        MeshCrossingPairs(in.data(), corners.data(), solid.data(), 1, solid.size(),
                          MeshThreads(opt.threads, int64_t(solid.size())), &pairs);
        std::vector<uint32_t>().swap(corners);
        for (uint64_t q : pairs) {
            const uint32_t f = uint32_t(q >> 32), g = uint32_t(q);
            if (g < uint32_t(r->facetsIn)) pairsIn.push_back(q);
            const uint32_t fo = f < uint32_t(r->facetsIn) ? outOf[f] : uint32_t(keptIn + f - r->facetsIn);
            const uint32_t go = g < uint32_t(r->facetsIn) ? outOf[g] : uint32_t(keptIn + g - r->facetsIn);
            if (fo != MESH_NONE && go != MESH_NONE) pairsOut.push_back(uint64_t(fo) << 32 | go);
        }
        in.resize(nin3);
        before.vertices = in.data();  // (the added corners may have moved the array)
        reportIn.reset(NewMeshReportWithCrossings(&before, join.get(), &copt, &pairsIn));
        if (!reportIn) return 1;
        join.reset();
        if (!joinResult()) return 1;
        reportOut.reset(NewMeshReportWithCrossings(&after, joinOut.get(), &copt, &pairsOut));
    }
    if (!reportOut) return 1;
    r->shellsIn = reportIn->shells;
    r->shellsOut = reportOut->shells;
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) {
        r->found[k] = reportIn->defects[k].count;
        r->remaining[k] = reportOut->defects[k].count;
    }
    return 0;
}

}  // namespace

namespace {

int RepairChecked(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount, const NORMAL* normals,
                  size_t normalCount, const MESH_REPAIR_OPTIONS* opt, std::vector<VERTEX>* vertices,
                  std::vector<NORMAL>* normalsOut, MESH_REPAIR_RESULT* result) {
    if (triangles < 0 || (triangles > 0 && !v) || !vertices || !normalsOut || !result) return 1;
    if (triangles > MESH_MAX_TRIANGLES) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh too large to repair");
        return 1;
    }
    *result = MESH_REPAIR_RESULT{};
    const MESH_REPAIR_OPTIONS o = opt ? *opt : MESH_REPAIR_OPTIONS{0.0f, 0, 0};
    if (!marks) markCount = 0;
    if (!normals) normalCount = 0;
    try {
        return Repair(v, triangles, marks, markCount, normals, normalCount, o, vertices, normalsOut, result);
    } catch (const std::exception&) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh repair");
        return 1;
    }
}

}  // namespace

int MeshRepair(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount,
               const MESH_REPAIR_OPTIONS* opt, std::vector<VERTEX>* vertices, std::vector<NORMAL>* normals,
               MESH_REPAIR_RESULT* result) {
    return RepairChecked(v, triangles, marks, markCount, nullptr, 0, opt, vertices, normals, result);
}

int MeshRepairObject(const STL_OBJ* obj, const MESH_REPAIR_OPTIONS* opt, std::vector<VERTEX>* vertices,
                     std::vector<NORMAL>* normals, MESH_REPAIR_RESULT* result) {
    if (!obj) return 1;
    const size_t n = obj->vertices.size() / 3;
    if (n > size_t(MESH_MAX_TRIANGLES)) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh too large to repair");
        return 1;
    }
    return RepairChecked(obj->vertices.data(), int32_t(n), obj->marks.data(), obj->marks.size(),
                         obj->normals.data(), obj->normals.size(), opt, vertices, normals, result);
}

std::vector<std::string> MeshRepairActionLines(const MESH_REPAIR_RESULT& r) {
    std::vector<std::string> lines;
    auto add = [&](long long n, const char* one, const char* many, const std::string& more = "") {
        if (n > 0) lines.push_back(std::to_string(n) + " " + (n == 1 ? one : many) + more);
    };
    add(r.cornersStitched, "corner stitched", "corners stitched");
    add(r.nonFiniteDropped, "facet with non-finite coordinates dropped", "facets with non-finite coordinates dropped");
    add(r.degenerateDropped, "degenerate facet dropped", "degenerate facets dropped");
    add(r.duplicateDropped, "duplicate facet dropped", "duplicate facets dropped");
    add(r.facetsFlipped, "facet flipped to agree with its shell", "facets flipped to agree with their shells");
    add(r.shellsDropped, "small shell dropped", "small shells dropped",
        " (" + std::to_string(r.shellFacetsDropped) + (r.shellFacetsDropped == 1 ? " facet)" : " facets)"));
    std::string fill = " (" + std::to_string(r.facetsAdded) + (r.facetsAdded == 1 ? " facet" : " facets") + " added";
    if (r.holesFanned > 0) fill += ", " + std::to_string(r.holesFanned) + " as a fan";
    add(r.holesFilled, "hole filled", "holes filled", fill + ")");
    add(r.shellsTurned, "shell turned outward", "shells turned outward");
    return lines;
}
