// repair.cpp - the repair steps of repair.h over facets held as three point indices
// into the join's points; the edges are rebuilt (sorted by their two points) after
// every step that changes the facets.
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

namespace {

typedef std::array<uint32_t, 3> TRI;

// Edges of a facet list: the uses (3 * facet + side) grouped by edge.
struct EDGES {
    std::vector<uint32_t> start;   // per edge: its first entry in uses; one more at the end
    std::vector<uint32_t> uses;    // grouped by edge
    std::vector<uint32_t> edgeOf;  // per use: its edge

    uint32_t count(uint32_t e) const { return start[e + 1] - start[e]; }
};

EDGES BuildEdges(const std::vector<TRI>& tris) {
    std::vector<std::pair<uint64_t, uint32_t>> keyed;
    keyed.reserve(3 * tris.size());
    for (size_t t = 0; t < tris.size(); t++)
        for (uint32_t s = 0; s < 3; s++) {
            const uint32_t a = tris[t][s], b = tris[t][(s + 1) % 3];
            keyed.emplace_back(uint64_t(std::min(a, b)) << 32 | std::max(a, b), uint32_t(3 * t + s));
        }
    std::sort(keyed.begin(), keyed.end());
    EDGES e;
    e.uses.resize(keyed.size());
    e.edgeOf.resize(keyed.size());
    for (size_t i = 0; i < keyed.size(); i++) {
        if (i == 0 || keyed[i].first != keyed[i - 1].first) e.start.push_back(uint32_t(i));
        e.uses[i] = keyed[i].second;
        e.edgeOf[keyed[i].second] = uint32_t(e.start.size() - 1);
    }
    e.start.push_back(uint32_t(keyed.size()));
    return e;
}

// The point a use starts at.
inline uint32_t UseFrom(const std::vector<TRI>& tris, uint32_t u) { return tris[u / 3][u % 3]; }
inline uint32_t UseTo(const std::vector<TRI>& tris, uint32_t u) { return tris[u / 3][(u % 3 + 1) % 3]; }

inline uint64_t Key(uint32_t a, uint32_t b) { return uint64_t(std::min(a, b)) << 32 | std::max(a, b); }

inline void Flip(TRI* t) { std::swap((*t)[1], (*t)[2]); }

// Shells through every shared edge (non-manifold ones too): per facet, its shell number
// in order of the shells' lowest facets.
std::vector<uint32_t> Shells(const std::vector<TRI>& tris, const EDGES& ed, uint32_t* shellCount) {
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
    std::vector<uint32_t> shell(n);
    uint32_t count = 0;
    for (size_t t = 0; t < n; t++) {
        const uint32_t r = find(uint32_t(t));
        shell[t] = r == t ? count++ : shell[r];  // a root is its shell's lowest facet
    }
    *shellCount = count;
    return shell;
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
// Step 5 of repair.h; returns the facets flipped.
int32_t MakeConsistent(std::vector<TRI>& tris) {
    const EDGES ed = BuildEdges(tris);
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
                Flip(&tris[f]);
                flipped++;
            }
        }
    }
    return flipped;
}

// Step 8; returns the shells turned.
int32_t TurnOutward(const std::vector<VERTEX>& pts, std::vector<TRI>& tris) {
    const EDGES ed = BuildEdges(tris);
    uint32_t shells = 0;
    const std::vector<uint32_t> shell = Shells(tris, ed, &shells);
    std::vector<uint8_t> open(shells, 0);
    std::vector<double> volume(shells, 0.0);
    std::vector<uint32_t> origin(shells, MESH_NONE);
    for (size_t e = 0; e + 1 < ed.start.size(); e++)
        if (ed.count(uint32_t(e)) == 1) open[shell[ed.uses[ed.start[e]] / 3]] = 1;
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
void FillHoles(const std::vector<VERTEX>& pts, std::vector<TRI>& tris, MESH_REPAIR_RESULT* r) {
    const EDGES ed = BuildEdges(tris);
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
    std::vector<TRI> known(tris);  // the facets' point sets, sorted, for the repeat test
    for (TRI& t : known) std::sort(t.begin(), t.end());
    std::sort(known.begin(), known.end());
    auto repeats = [&](TRI t) {
        std::sort(t.begin(), t.end());
        return std::binary_search(known.begin(), known.end(), t);
    };
    // Uses of each existing edge, by key (BuildEdges numbers edges in key order).
    std::vector<std::pair<uint64_t, uint32_t>> existing;
    for (uint32_t e = 0; e + 1 < ed.start.size(); e++) {
        const uint32_t u = ed.uses[ed.start[e]];
        existing.emplace_back(Key(UseFrom(tris, u), UseTo(tris, u)), ed.count(e));
    }
    auto Existing = [&](uint64_t key) -> uint32_t {
        auto it = std::lower_bound(existing.begin(), existing.end(), std::make_pair(key, uint32_t(0)));
        return it != existing.end() && it->first == key ? it->second : 0;
    };
    std::unordered_map<uint64_t, uint32_t> fillUses, cand;  // edges of the fills taken, of the one tried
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

// Step 6; keeps the facets of shells of at least `under` facets.
void DropSmallShells(std::vector<TRI>& tris, int under, MESH_REPAIR_RESULT* r) {
    uint32_t shells = 0;
    const std::vector<uint32_t> shell = Shells(tris, BuildEdges(tris), &shells);
    std::vector<uint32_t> size(shells, 0);
    for (uint32_t s : shell) size[s]++;
    for (uint32_t s = 0; s < shells; s++)
        if (size[s] < uint32_t(under)) r->shellsDropped++, r->shellFacetsDropped += int32_t(size[s]);
    size_t kept = 0;
    for (size_t t = 0; t < tris.size(); t++)
        if (size[shell[t]] >= uint32_t(under)) tris[kept++] = tris[t];
    tris.resize(kept);
}

struct JoinFree {
    void operator()(MESH_JOIN* j) const { FreeMeshJoin(j); }
};
struct ReportFree {
    void operator()(MESH_REPORT* r) const { FreeMeshReport(r); }
};

int Repair(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount,
           const MESH_REPAIR_OPTIONS& opt, std::vector<VERTEX>* vertices, std::vector<NORMAL>* normals,
           MESH_REPAIR_RESULT* r) {
    // 1. The facets taken, joined.
    std::vector<VERTEX> in;
    in.reserve(3 * size_t(triangles));
    for (int32_t t = 0; t < triangles; t++)
        if (!(size_t(t) < markCount && (marks[t] & MARK_REMOVED))) in.insert(in.end(), v + 3 * t, v + 3 * t + 3);
    r->facetsIn = int32_t(in.size() / 3);
    const MESH_OPTIONS mopt{opt.tolerance > 0.0f ? opt.tolerance : 0.0f, opt.threads, 1};
    std::unique_ptr<MESH_JOIN, JoinFree> join(NewMeshJoin(in.data(), r->facetsIn, &mopt));
    if (!join) return 1;
    const std::vector<VERTEX> pts(join->points.begin(), join->points.end());
    std::vector<TRI> tris;
    tris.reserve(size_t(r->facetsIn));
    for (size_t t = 0; t < size_t(r->facetsIn); t++) {
        const uint32_t* c = &join->corners[3 * t];
        bool finite = true;
        for (int k = 0; k < 3; k++) {
            const VERTEX& a = in[3 * t + size_t(k)];
            const VERTEX& p = pts[c[k]];
            finite = finite && Finite(a);
            if (Finite(a) && !(a.x == p.x && a.y == p.y && a.z == p.z))
                r->cornersStitched++;  // (-0.0 against 0.0 is no move)
        }
        const TRI f{c[0], c[1], c[2]};
        // 2. and 3.
        if (!finite) {
            r->nonFiniteDropped++;
        } else if (f[0] == f[1] || f[1] == f[2] || f[2] == f[0] || ZeroArea(pts, f)) {
            r->degenerateDropped++;
        } else {
            tris.push_back(f);
        }
    }
    join.reset();
    // 4. Duplicates: the first of each set of three points stays.
    {
        std::vector<std::pair<TRI, uint32_t>> keyed(tris.size());
        for (size_t t = 0; t < tris.size(); t++) {
            TRI k = tris[t];
            std::sort(k.begin(), k.end());
            keyed[t] = {k, uint32_t(t)};
        }
        std::sort(keyed.begin(), keyed.end());
        std::vector<uint8_t> drop(tris.size(), 0);
        for (size_t i = 1; i < keyed.size(); i++)
            if (keyed[i].first == keyed[i - 1].first) drop[keyed[i].second] = 1, r->duplicateDropped++;
        size_t kept = 0;
        for (size_t t = 0; t < tris.size(); t++)
            if (!drop[t]) tris[kept++] = tris[t];
        tris.resize(kept);
    }
    // 5. - 8.
    r->facetsFlipped = MakeConsistent(tris);
    if (opt.dropShellsUnder > 0) DropSmallShells(tris, opt.dropShellsUnder, r);
    FillHoles(pts, tris, r);
    r->shellsTurned = TurnOutward(pts, tris);
    // 9. The result.
    vertices->resize(3 * tris.size());
    normals->resize(tris.size());
    for (size_t t = 0; t < tris.size(); t++) {
        VERTEX* o = &(*vertices)[3 * t];
        for (int k = 0; k < 3; k++) o[k] = pts[tris[t][size_t(k)]];
        NORMAL& n = (*normals)[t];
        n = NORMAL{0, 0, 0};
        ComputeNormal(o, &n.x, &n.y, &n.z);
    }
    r->facetsOut = int32_t(tris.size());
    const MESH_INPUT check{vertices->data(), r->facetsOut, normals->data(), normals->size(), nullptr, 0};
    const MESH_OPTIONS copt{0.0f, opt.threads, 1};
    std::unique_ptr<MESH_REPORT, ReportFree> report(NewMeshReport(&check, nullptr, &copt));
    if (!report) return 1;
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) r->remaining[k] = report->defects[k].count;
    return 0;
}

}  // namespace

int MeshRepair(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount,
               const MESH_REPAIR_OPTIONS* opt, std::vector<VERTEX>* vertices, std::vector<NORMAL>* normals,
               MESH_REPAIR_RESULT* result) {
    if (triangles < 0 || (triangles > 0 && !v) || !vertices || !normals || !result) return 1;
    if (triangles > MESH_MAX_TRIANGLES) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh too large to repair");
        return 1;
    }
    *result = MESH_REPAIR_RESULT{};
    const MESH_REPAIR_OPTIONS o = opt ? *opt : MESH_REPAIR_OPTIONS{0.0f, 0, 0};
    if (!marks) markCount = 0;
    try {
        return Repair(v, triangles, marks, markCount, o, vertices, normals, result);
    } catch (const std::exception&) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh repair");
        return 1;
    }
}

int MeshRepairObject(const STL_OBJ* obj, const MESH_REPAIR_OPTIONS* opt, std::vector<VERTEX>* vertices,
                     std::vector<NORMAL>* normals, MESH_REPAIR_RESULT* result) {
    if (!obj) return 1;
    const size_t n = obj->vertices.size() / 3;
    if (n > size_t(MESH_MAX_TRIANGLES)) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh too large to repair");
        return 1;
    }
    return MeshRepair(obj->vertices.data(), int32_t(n), obj->marks.data(), obj->marks.size(), opt, vertices,
                      normals, result);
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
