// coarse.cpp - vertex clustering of a mesh on a grid.
#include "mesh/coarse.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Occupied cells: open addressing on the packed cell number, each with its corners' sum.
struct CellTable {
    // The key is the packed cell number plus 1, so 0 can mark a free slot. Each of x, y and z
    // takes 10 bits: x << 20 | y << 10 | z. Every grid index is below COARSE_MAX_RESOLUTION, which
    // is under 1024.
    std::vector<uint32_t> keys;  // packed cell + 1; 0 free
    // The cluster number is an index into counts and into sums, which holds three entries per
    // cluster.
    std::vector<int32_t> ids;    // cluster number of the slot
    std::vector<double> sums;    // x, y, z per cluster
    std::vector<uint32_t> counts;
    uint32_t mask = 0;

    // The slot count is a power of two, at least 1024, so `& mask` wraps the probe. For example,
    // 40000 requested slots become 65536.
    void Init(size_t slots) {
        size_t n = 1024;
        while (n < slots) n <<= 1;
        keys.assign(n, 0);
        ids.assign(n, -1);
        mask = uint32_t(n - 1);
    }
    // Linear probing on a multiplicative hash. A new key grows the table once clusters fill half
    // the slots, then looks again, because slot positions change. The load stays under one half,
    // so the probe loop always finds a free slot.
    int32_t Find(uint32_t key) {  // key already + 1
        uint32_t h = (key * 0x9E3779B1u) & mask;
        while (keys[h] != 0 && keys[h] != key) h = (h + 1) & mask;
        if (keys[h] == 0) {
            if (counts.size() * 2 >= keys.size()) {
                Grow();
                return Find(key);
            }
            keys[h] = key;
            ids[h] = int32_t(counts.size());
            counts.push_back(0);
            sums.insert(sums.end(), 3, 0.0);
        }
        return ids[h];
    }
    // Doubles the slots and reinserts each key with its cluster number unchanged, so sums and
    // counts stay valid.
    void Grow() {
        std::vector<uint32_t> oldKeys;
        std::vector<int32_t> oldIds;
        oldKeys.swap(keys);
        oldIds.swap(ids);
        keys.assign(oldKeys.size() * 2, 0);
        ids.assign(oldKeys.size() * 2, -1);
        mask = uint32_t(keys.size() - 1);
        for (size_t i = 0; i < oldKeys.size(); i++) {
            if (!oldKeys[i]) continue;
            uint32_t h = (oldKeys[i] * 0x9E3779B1u) & mask;
            while (keys[h] != 0) h = (h + 1) & mask;
            keys[h] = oldKeys[i];
            ids[h] = oldIds[i];
        }
    }
};

struct Tri {
    int32_t a, b, c;
    bool operator<(const Tri& o) const { return a != o.a ? a < o.a : b != o.b ? b < o.b : c < o.c; }
    bool operator==(const Tri& o) const { return a == o.a && b == o.b && c == o.c; }
};

bool Finite(const VERTEX& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
}  // namespace

void ClusterMesh(const VERTEX* v, const uint8_t* marks, uint8_t skipMask, int32_t n, int resolution,
                 COARSE_MESH* out) {
    *out = COARSE_MESH{};
    // out was reset just above, so an early return leaves an empty mesh.
    if (!v || n < 1) return;
    resolution = std::clamp(resolution, 1, COARSE_MAX_RESOLUTION);
    auto skipped = [&](int32_t t) { return marks && (marks[t] & skipMask); };

    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int32_t t = 0; t < n; t++) {
        if (skipped(t)) continue;
        const VERTEX* f = v + 3 * size_t(t);
        if (!Finite(f[0]) || !Finite(f[1]) || !Finite(f[2])) continue;  // left out below too
        for (int k = 0; k < 3; k++) {
            const VERTEX& p = f[k];
            const float c[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; i++) {
                lo[i] = std::min(lo[i], double(c[i]));
                hi[i] = std::max(hi[i], double(c[i]));
            }
        }
    }
    // If no facet was kept, lo stays at +infinity and this test fails.
    if (!(lo[0] <= hi[0])) return;
    const double side = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    // When every corner is one point, side is 0 and inv is 0, so all corners fall in cell 0.
    const float inv = side > 0 ? float(resolution / side) : 0.0f;
    const float o[3] = {float(lo[0]), float(lo[1]), float(lo[2])};
    const int top = resolution - 1;
    auto cellOf = [&](const VERTEX& p) -> uint32_t {
        int q[3] = {int((p.x - o[0]) * inv), int((p.y - o[1]) * inv), int((p.z - o[2]) * inv)};
        // Clamping catches the upper bound. With resolution 10 and side 2, a corner at lo + 2
        // gives 10, which is clamped to 9.
        for (int& k : q) k = k < 0 ? 0 : k > top ? top : k;
        // The + 1 matches CellTable's rule that 0 means a free slot.
        return (uint32_t(q[0]) << 20 | uint32_t(q[1]) << 10 | uint32_t(q[2])) + 1;
    };
    CellTable cells;
    cells.Init(size_t(resolution) * size_t(resolution) * 4);
    // Neighbouring facets mostly come one after another in a file: their corners hit the
    // same few cells, which a small direct-mapped cache answers without the table.
    uint32_t cacheKey[256] = {};
    int32_t cacheId[256];
    auto idOf = [&](uint32_t key) {
        // The top 8 bits of the hash select one of the 256 cache slots.
        const uint32_t slot = (key * 0x9E3779B1u) >> 24;
        if (cacheKey[slot] != key) {
            cacheKey[slot] = key;
            // Find may grow the table, but cluster numbers survive growth, so cached ids stay
            // valid.
            cacheId[slot] = cells.Find(key);
        }
        return cacheId[slot];
    };
    std::vector<Tri> tris;
    for (int32_t t = 0; t < n; t++) {
        if (skipped(t)) continue;
        const VERTEX* c = v + 3 * size_t(t);
        if (!Finite(c[0]) || !Finite(c[1]) || !Finite(c[2])) continue;
        int32_t id[3];
        for (int k = 0; k < 3; k++) {
            id[k] = idOf(cellOf(c[k]));
            // Every corner of a kept facet is summed, even when the facet collapses below, so each
            // cluster's point is the mean of all its corners.
            double* s = &cells.sums[3 * size_t(id[k])];
            s[0] += c[k].x;
            s[1] += c[k].y;
            s[2] += c[k].z;
            cells.counts[size_t(id[k])]++;
        }
        if (id[0] == id[1] || id[1] == id[2] || id[0] == id[2]) continue;
        // The same facet whichever corner it starts from: the smallest first, turn kept.
        const int r = id[0] < id[1] ? (id[0] < id[2] ? 0 : 2) : (id[1] < id[2] ? 1 : 2);
        tris.push_back(Tri{id[r], id[(r + 1) % 3], id[(r + 2) % 3]});
    }
    std::sort(tris.begin(), tris.end());
    // Only identical triples merge. The opposite turn, (2, 5, 7), survives alongside (2, 7, 5).
    tris.erase(std::unique(tris.begin(), tris.end()), tris.end());

    out->vertices.reserve(tris.size() * 3);
    out->normals.reserve(tris.size());
    auto point = [&](int32_t id) {
        const double* s = &cells.sums[3 * size_t(id)];
        const double k = 1.0 / double(cells.counts[size_t(id)]);
        return VERTEX{float(s[0] * k), float(s[1] * k), float(s[2] * k)};
    };
    // Points renumbered in the order the facets use them; sides as (low, high) pairs.
    std::vector<int32_t> number(cells.counts.size(), -1);
    auto use = [&](int32_t id) {
        if (number[size_t(id)] < 0) {
            number[size_t(id)] = int32_t(out->points.size());
            out->points.push_back(point(id));
        }
        return uint32_t(number[size_t(id)]);
    };
    std::vector<uint64_t> sides;
    sides.reserve(tris.size() * 3);
    for (const Tri& t : tris) {
        const uint32_t p[3] = {use(t.a), use(t.b), use(t.c)};
        for (int k = 0; k < 3; k++) {
            const uint32_t u = p[k], w = p[(k + 1) % 3];
            // Packing the lower index into the high 32 bits makes a side shared by two facets
            // produce the same value, which unique then drops.
            sides.push_back(u < w ? uint64_t(u) << 32 | w : uint64_t(w) << 32 | u);
        }
    }
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    out->edges.reserve(sides.size() * 2);
    for (uint64_t e : sides) {
        uint32_t u = uint32_t(e >> 32), w = uint32_t(e);
        const VERTEX& pu = out->points[u];
        const VERTEX& pw = out->points[w];
        // The order is rewritten from index order to coordinate order (x, then y, then z), so the
        // lower point comes first.
        const bool lower = pu.x < pw.x || (pu.x == pw.x && (pu.y < pw.y || (pu.y == pw.y && pu.z < pw.z)));
        if (!lower) std::swap(u, w);
        out->edges.push_back(u);
        out->edges.push_back(w);
    }
    for (const Tri& t : tris) {
        const VERTEX a = point(t.a), b = point(t.b), c = point(t.c);
        out->vertices.push_back(a);
        out->vertices.push_back(b);
        out->vertices.push_back(c);
        const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const double w[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
        // The cross product of the two edges is taken in double, from the float cluster points.
        double nx = u[1] * w[2] - u[2] * w[1], ny = u[2] * w[0] - u[0] * w[2], nz = u[0] * w[1] - u[1] * w[0];
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0) {
            nx /= len;
            ny /= len;
            nz /= len;
        } else {
            // A facet whose points are collinear or coincide gets a zero normal.
            nx = ny = nz = 0;
        }
        out->normals.push_back(NORMAL{float(nx), float(ny), float(nz)});
    }
}
