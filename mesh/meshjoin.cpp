// meshjoin.cpp - corners joined into points (exactly, then optionally within a
// tolerance), the edge list, and the outline display's line list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/tkerrors.h"
#include "mesh/mesh.h"
#include "mesh/meshwork.h"

// [SECTION] Exact join
// The corners are looked up in file order in a hash table, and the order of insertion
// is the order of first corners. On several threads each takes a range of corners with
// a table of its own; then each range after the first looks its points up in the
// tables of the ranges before it. A point found there is that earlier range's; the
// others are new, numbered after all points of the earlier ranges in their own order,
// which gives the same numbering as one thread. (Equal corners mostly lie close
// together in a file, so few points are shared between ranges.)
namespace {

constexpr size_t PROBE_BATCH = 16;  // corners whose table slots are fetched at once
// Equal corners mostly follow each other closely: a small table of recently seen keys
// (in the second-level cache) answers most look-ups before the big table is read.
constexpr size_t RECENT_SLOTS = 8192;

struct RECENT {
    uint32_t x, y, z;  // coordinate bits, -0.0 stored as 0.0
    uint32_t id;       // local point number, MESH_NONE for an empty slot
};

// A range's points: the table holds local point numbers + 1 (0: empty slot) and the
// keys are read from the points themselves, so that the table is a quarter of the
// size of one that holds the keys and stays in the cache for longer.
struct PART {
    std::vector<uint32_t> table;
    size_t mask = 0;
    MESH_ARRAY<VERTEX> pts;        // per local point: its first corner
    std::vector<uint32_t> global;  // per local point: its number in the whole join
};

inline void CornerBits(const VERTEX& v, uint32_t k[3]) { memcpy(k, &v, 12); }
inline bool IsNaNBits(uint32_t b) { return (b & 0x7fffffffu) > 0x7f800000u; }
inline uint32_t ZeroJoined(uint32_t b) { return b == 0x80000000u ? 0u : b; }
// The key of a corner (-0.0 as 0.0); false for a corner with a NaN, which joins nothing.
inline bool CornerKey(const VERTEX& v, uint32_t k[3]) {
    CornerBits(v, k);
    if (IsNaNBits(k[0]) || IsNaNBits(k[1]) || IsNaNBits(k[2])) return false;
    k[0] = ZeroJoined(k[0]), k[1] = ZeroJoined(k[1]), k[2] = ZeroJoined(k[2]);
    return true;
}
// Whether point p (never one with a NaN: those are in no table) has key k.
inline bool HasKey(const VERTEX& p, const uint32_t k[3]) {
    uint32_t b[3];
    CornerBits(p, b);
    return ZeroJoined(b[0]) == k[0] && ZeroJoined(b[1]) == k[1] && ZeroJoined(b[2]) == k[2];
}

inline uint64_t HashBits(uint32_t x, uint32_t y, uint32_t z) {
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
                 uint64_t(z) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

size_t PowerOfTwoAtLeast(size_t n) {
    size_t p = 64;
    while (p < n) p <<= 1;
    return p;
}

void GrowTable(PART* pt) {
    std::vector<uint32_t> old;
    old.swap(pt->table);
    pt->table.assign(old.size() * 2, 0u);
    pt->mask = pt->table.size() - 1;
    for (uint32_t s : old) {
        if (!s) continue;
        uint32_t k[3];
        CornerKey(pt->pts[s - 1], k);
        size_t i = HashBits(k[0], k[1], k[2]) & pt->mask;
        while (pt->table[i]) i = (i + 1) & pt->mask;
        pt->table[i] = s;
    }
}

// The local number of a key in the part's table, or MESH_NONE.
uint32_t FindKey(const PART& pt, const uint32_t k[3], uint64_t h) {
    for (size_t s = h & pt.mask;; s = (s + 1) & pt.mask) {
        const uint32_t id = pt.table[s];
        if (!id) return MESH_NONE;
        if (HasKey(pt.pts[id - 1], k)) return id - 1;
    }
}

// Looks up local points [lo, hi) of range r in the tables of the ranges before it:
// in[l] gets the range that holds the point and global[l] its number there. The first
// earlier table's slots are fetched a batch at a time.
void FindInEarlier(PART* parts, size_t r, size_t lo, size_t hi, uint8_t* in) {
    PART& pt = parts[r];
    uint32_t key[PROBE_BATCH][3];
    uint64_t hash[PROBE_BATCH];
    size_t at[PROBE_BATCH];
    for (size_t l = lo; l < hi;) {
        size_t m = 0;
        for (; l < hi && m < PROBE_BATCH; l++) {
            if (!CornerKey(pt.pts[l], key[m])) continue;  // a NaN joins nothing
            hash[m] = HashBits(key[m][0], key[m][1], key[m][2]);
            __builtin_prefetch(&parts[0].table[hash[m] & parts[0].mask]);
            at[m++] = l;
        }
        for (size_t q = 0; q < m; q++)
            for (size_t e = 0; e < r; e++) {
                const uint32_t id = FindKey(parts[e], key[q], hash[q]);
                if (id != MESH_NONE) {
                    in[at[q]] = uint8_t(e);
                    pt.global[at[q]] = id;
                    break;
                }
            }
    }
}

// Joins the n corners from corner `base` on: out[i] gets the local point number of
// corner base + i. The table is kept for the look-ups of later ranges.
void JoinRange(const VERTEX* v, size_t base, size_t n, size_t expected, PART* pt, uint32_t* out) {
    pt->table.assign(PowerOfTwoAtLeast(expected * 10 / 7 + 1), 0u);
    pt->mask = pt->table.size() - 1;
    pt->pts.clear();
    pt->pts.reserve(expected);
    std::vector<RECENT> recent(RECENT_SLOTS, RECENT{0, 0, 0, MESH_NONE});
    auto recentOf = [&recent](uint64_t h) -> RECENT& { return recent[(h >> 17) & (RECENT_SLOTS - 1)]; };
    uint32_t key[PROBE_BATCH][3];
    uint64_t hash[PROBE_BATCH];
    size_t at[PROBE_BATCH];
    bool joins[PROBE_BATCH];
    for (size_t i = 0; i < n;) {
        // Queue the next corners that need the big table, fetching their slots, so that
        // that many misses are under way at once.
        size_t m = 0;
        for (; i < n && m < PROBE_BATCH; i++) {
            MeshAhead(v + base + i);
            MeshAheadWrite(out + i);
            uint32_t* k = key[m];
            uint64_t h = 0;
            const bool j = CornerKey(v[base + i], k);
            if (j) {
                h = HashBits(k[0], k[1], k[2]);
                const RECENT& r = recentOf(h);
                if (r.id != MESH_NONE && r.x == k[0] && r.y == k[1] && r.z == k[2]) {
                    out[i] = r.id;
                    continue;
                }
                __builtin_prefetch(&pt->table[h & pt->mask]);
            }
            hash[m] = h, at[m] = i, joins[m++] = j;
        }
        // The points the first slots name: fetched as well, before any is compared.
        for (size_t q = 0; q < m; q++) {
            const uint32_t id = joins[q] ? pt->table[hash[q] & pt->mask] : 0;
            if (id) __builtin_prefetch(&pt->pts[id - 1]);
        }
        for (size_t q = 0; q < m; q++) {
            const uint32_t next = uint32_t(pt->pts.size());
            const VERTEX& c = v[base + at[q]];
            if (!joins[q]) {  // a point of its own
                out[at[q]] = next;
                pt->pts.push_back(c);
                continue;
            }
            const uint32_t* k = key[q];
            for (size_t s = hash[q] & pt->mask;; s = (s + 1) & pt->mask) {
                const uint32_t id = pt->table[s];
                if (!id) {
                    pt->table[s] = next + 1;
                    out[at[q]] = next;
                    recentOf(hash[q]) = RECENT{k[0], k[1], k[2], next};
                    pt->pts.push_back(c);
                    if (pt->pts.size() * 10 > pt->table.size() * 7) GrowTable(pt);
                    break;
                }
                if (HasKey(pt->pts[id - 1], k)) {
                    out[at[q]] = id - 1;
                    recentOf(hash[q]) = RECENT{k[0], k[1], k[2], id - 1};
                    break;
                }
            }
        }
    }
}

void JoinExact(MESH_JOIN* j, const VERTEX* v, int threads) {
    const size_t nc = 3 * size_t(j->triangles);
    j->corners.resize(nc);
    uint32_t* out = j->corners.data();
    // A closed mesh has about one point per two facets.
    const size_t expected = size_t(j->triangles) / 2 / size_t(threads) + 16;
    std::vector<PART> parts(static_cast<size_t>(threads));
    MeshRunParts(threads, [&](int r) {
        size_t lo, hi;
        MeshPartRange(nc, threads, r, &lo, &hi);
        JoinRange(v, lo, hi - lo, expected, &parts[size_t(r)], out + lo);
    });
    if (threads == 1) {
        j->points.swap(parts[0].pts);
        // Room was reserved for the points a closed mesh has: give it back only when
        // the mesh had many more (the copy costs more than a little spare room).
        if (j->points.capacity() - j->points.size() > j->points.size() / 8) j->points.shrink_to_fit();
        return;
    }
    // Points of later ranges found in an earlier one: foundIn names that range and
    // global holds the point's local number there, until all numbers are known. The
    // look-ups of all later ranges are one sequence, split evenly over the threads.
    constexpr uint8_t NEW_POINT = 0xff;
    std::vector<std::vector<uint8_t>> foundIn(parts.size());
    std::vector<size_t> lookupStart(parts.size() + 1, 0);
    for (size_t r = 0; r < parts.size(); r++) {
        foundIn[r].assign(parts[r].pts.size(), NEW_POINT);
        parts[r].global.resize(parts[r].pts.size());
        lookupStart[r + 1] = lookupStart[r] + (r > 0 ? parts[r].pts.size() : 0);
    }
    MeshRunParts(threads, [&](int w) {
        size_t lo, hi;
        MeshPartRange(lookupStart.back(), threads, w, &lo, &hi);
        for (size_t r = 1; r < parts.size(); r++) {
            const size_t a = std::max(lo, lookupStart[r]), b = std::min(hi, lookupStart[r + 1]);
            if (a < b) FindInEarlier(parts.data(), r, a - lookupStart[r], b - lookupStart[r], foundIn[r].data());
        }
    });
    uint32_t total = 0;
    for (size_t r = 0; r < parts.size(); r++) {  // new points by range: the order of first corners
        std::vector<uint32_t>().swap(parts[r].table);
        for (size_t l = 0; l < parts[r].global.size(); l++)
            if (foundIn[r][l] == NEW_POINT) parts[r].global[l] = total++;
    }
    j->points.resize(total);
    MeshRunParts(threads, [&](int r) {
        PART& pt = parts[size_t(r)];
        const std::vector<uint8_t>& in = foundIn[size_t(r)];
        for (size_t l = 0; l < pt.global.size(); l++) {
            if (in[l] == NEW_POINT)
                j->points[pt.global[l]] = pt.pts[l];
            else  // new in range in[l], numbered above
                pt.global[l] = parts[in[l]].global[pt.global[l]];
        }
    });
    MeshRunParts(threads, [&](int r) {
        size_t lo, hi;
        MeshPartRange(nc, threads, r, &lo, &hi);
        const uint32_t* g = parts[size_t(r)].global.data();
        for (size_t c = lo; c < hi; c++) {
            MeshAheadWrite(out + c);
            out[c] = g[out[c]];
        }
    });
}

// [SECTION] Tolerance join
// Greedy snapping of the exact points in their order onto representatives, looked up
// in a grid of cells eight tolerances wide: a point's neighbourhood reaches into a
// neighbour cell along an axis only when it lies within an eighth of a cell of that
// side, so most look-ups read one cell. Cells are at least 2^-40 of the largest
// coordinate wide, so that cell numbers stay small whatever the tolerance (a tolerance
// below that is far below the floats' own spacing there). Cells are found by a 64-bit
// hash of their numbers alone; two cells that share a hash merely share a list, since
// every candidate is measured anyway.
constexpr double CELL_WIDTH = 8.0;                // tolerances
constexpr double CELL_FINEST = 1.0 / 1099511627776.0;  // 2^-40 of the largest coordinate
constexpr double CELL_LIMIT = 4.0e18;             // cell numbers are clamped to stay in int64

struct CELL_SLOT {
    uint64_t tag;   // hash of the cell numbers, 0 = empty slot
    uint32_t head;  // latest representative in the cell
};

void CellOf(const VERTEX& p, double cell, int64_t k[3], double frac[3]) {
    const float* q = &p.x;
    for (int i = 0; i < 3; i++) {
        double f = double(q[i]) / cell;
        double fl = std::floor(f);
        if (fl > CELL_LIMIT) fl = CELL_LIMIT;
        if (fl < -CELL_LIMIT) fl = -CELL_LIMIT;
        k[i] = int64_t(fl);
        frac[i] = f - fl;
    }
}

inline uint64_t HashCell(int64_t x, int64_t y, int64_t z) {
    uint64_t h = HashBits(uint32_t(x) ^ uint32_t(uint64_t(x) >> 32), uint32_t(y) ^ uint32_t(uint64_t(y) >> 32),
                          uint32_t(z) ^ uint32_t(uint64_t(z) >> 32));
    h ^= uint64_t(x) >> 32 << 7 ^ uint64_t(y) >> 32 << 23;  // high halves into the tag as well
    return h | 1;  // never 0, the empty slot
}

void SnapPoints(MESH_JOIN* j, float tolerance, int threads) {
    const size_t np = j->points.size();
    double largest = 0.0;
    for (const VERTEX& p : j->points)
        for (float f : {p.x, p.y, p.z})
            if (std::isfinite(f)) largest = std::max(largest, std::fabs(double(f)));
    const double cell = std::max(CELL_WIDTH * double(tolerance), largest * CELL_FINEST);
    const double reach = double(tolerance) / cell * 1.01 + 1e-9;  // of a cell, rounding allowed for
    const double tol2 = double(tolerance) * double(tolerance);
    std::vector<uint32_t> map(np);
    MESH_ARRAY<VERTEX> reps;
    std::vector<uint32_t> next;  // per representative: the one before it in its cell
    std::vector<CELL_SLOT> cells;
    cells.assign(PowerOfTwoAtLeast(2 * np + 1), CELL_SLOT{0, 0});
    const size_t mask = cells.size() - 1;
    auto slotOf = [&](uint64_t tag) -> CELL_SLOT& {
        size_t i = tag & mask;
        while (cells[i].tag != 0 && cells[i].tag != tag) i = (i + 1) & mask;
        return cells[i];
    };
    for (size_t i = 0; i < np; i++) {
        const VERTEX& p = j->points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            map[i] = uint32_t(reps.size());  // kept as it is, outside the grid
            reps.push_back(p);
            next.push_back(MESH_NONE);
            continue;
        }
        int64_t k[3];
        double f[3];
        CellOf(p, cell, k, f);
        int lo[3], hi[3];
        for (int a = 0; a < 3; a++) {
            lo[a] = f[a] < reach ? -1 : 0;
            hi[a] = f[a] > 1.0 - reach ? 1 : 0;
        }
        uint32_t best = MESH_NONE;
        double bestD = 0.0;
        for (int dx = lo[0]; dx <= hi[0]; dx++)
            for (int dy = lo[1]; dy <= hi[1]; dy++)
                for (int dz = lo[2]; dz <= hi[2]; dz++) {
                    const CELL_SLOT& s = slotOf(HashCell(k[0] + dx, k[1] + dy, k[2] + dz));
                    if (s.tag == 0) continue;
                    for (uint32_t r = s.head; r != MESH_NONE; r = next[r]) {
                        const double ex = double(reps[r].x) - p.x, ey = double(reps[r].y) - p.y,
                                     ez = double(reps[r].z) - p.z;
                        const double d = ex * ex + ey * ey + ez * ez;
                        if (d <= tol2 && (best == MESH_NONE || d < bestD || (d == bestD && r < best)))
                            best = r, bestD = d;
                    }
                }
        if (best != MESH_NONE) {
            map[i] = best;
            continue;
        }
        const uint32_t r = uint32_t(reps.size());
        map[i] = r;
        reps.push_back(p);
        const uint64_t tag = HashCell(k[0], k[1], k[2]);
        CELL_SLOT& s = slotOf(tag);
        next.push_back(s.tag ? s.head : MESH_NONE);
        s = CELL_SLOT{tag, r};  // at most one slot per representative: the table never fills
    }
    reps.shrink_to_fit();
    j->points.swap(reps);
    MESH_ARRAY<VERTEX>().swap(reps);
    const size_t nc = j->corners.size();
    uint32_t* c = j->corners.data();
    MeshRunParts(threads, [&](int part) {
        size_t lo, hi;
        MeshPartRange(nc, threads, part, &lo, &hi);
        for (size_t i = lo; i < hi; i++) c[i] = map[c[i]];
    });
}

// [SECTION] Edges
// Uses are bucketed by their lower point (a counting sort, each thread counting and
// placing the uses of a range of facets), each bucket is sorted by the upper point so
// that equal edges lie together (each thread a range of points), then the edges are
// numbered by their first use.
constexpr uint32_t GROUP_START = 0x80000000u;  // in a bucket entry: first use of an edge
constexpr size_t SMALL_BUCKET = 16;            // buckets up to this size are sorted by rank

void BuildEdges(MESH_JOIN* j, int threads) {
    const size_t nt = size_t(j->triangles);
    const uint32_t np = uint32_t(j->points.size());
    const uint32_t* corners = j->corners.data();
    auto pointRange = [&](int p, uint32_t* lo, uint32_t* hi) {
        size_t l, h;
        MeshPartRange(np, threads, p, &l, &h);
        *lo = uint32_t(l), *hi = uint32_t(h);
    };
    // f(a, b, use) for the uses of thread r's facets, a the lower point, b the upper.
    auto eachUse = [&](int r, auto&& f) {
        size_t lo, hi;
        MeshPartRange(nt, threads, r, &lo, &hi);
        for (uint32_t u = uint32_t(3 * lo); u < uint32_t(3 * hi); u += 3) {
            MeshAhead(corners + u);
            const uint32_t c0 = corners[u], c1 = corners[u + 1], c2 = corners[u + 2];
            if (c0 != c1) f(std::min(c0, c1), std::max(c0, c1), u);
            if (c1 != c2) f(std::min(c1, c2), std::max(c1, c2), u + 1);
            if (c2 != c0) f(std::min(c2, c0), std::max(c2, c0), u + 2);
        }
    };
    // Counting sort of the uses by lower point: each thread counts its facets' uses per
    // point, at[r][a] becomes where thread r's uses of bucket a go (after those of the
    // threads before it, so that every bucket stays in use order).
    std::vector<std::vector<uint32_t>> at(static_cast<size_t>(threads));
    for (auto& x : at) x.assign(size_t(np), 0u);
    MeshRunParts(threads, [&](int r) {
        uint32_t* n = at[size_t(r)].data();
        eachUse(r, [n](uint32_t a, uint32_t, uint32_t) { n[a]++; });
    });
    std::vector<uint32_t> start;
    start.assign(size_t(np) + 1, 0u);
    std::vector<uint32_t> rangeBase(size_t(threads) + 1, 0);
    MeshRunParts(threads, [&](int p) {
        uint32_t lo, hi, n = 0;
        pointRange(p, &lo, &hi);
        for (const auto& x : at)
            for (uint32_t a = lo; a < hi; a++) n += x[a];
        rangeBase[size_t(p) + 1] = n;
    });
    for (int p = 0; p < threads; p++) rangeBase[size_t(p) + 1] += rangeBase[size_t(p)];
    MeshRunParts(threads, [&](int p) {
        uint32_t lo, hi, n = rangeBase[size_t(p)];
        pointRange(p, &lo, &hi);
        for (uint32_t a = lo; a < hi; a++) {
            start[a] = n;
            for (auto& x : at) {
                const uint32_t k = x[a];
                x[a] = n;
                n += k;
            }
        }
    });
    start[np] = rangeBase[size_t(threads)];
    // A bucket entry: the upper point << 32 | the use (GROUP_START added once sorted).
    // Every entry is written by the placing, so the array is left uninitialised.
    std::unique_ptr<uint64_t[]> bucket(new uint64_t[start[np]]);
    MeshRunParts(threads, [&](int r) {
        uint32_t* next = at[size_t(r)].data();
        uint64_t* e = bucket.get();
        eachUse(r, [next, e](uint32_t a, uint32_t b, uint32_t u) { e[next[a]++] = uint64_t(b) << 32 | u; });
    });
    at.clear();

    // Sort each bucket by upper point (then use), mark the first use of each edge. A
    // facet's sides may lie in the buckets of different parts: each part after the
    // first marks into an owner array of its own, merged below.
    j->owner.assign(nt, uint8_t(0));
    std::vector<std::vector<uint8_t>> partOwner(static_cast<size_t>(threads - 1));
    for (auto& po : partOwner) po.assign(nt, uint8_t(0));
    MeshRunParts(threads, [&](int p) {
        uint32_t lo, hi;
        pointRange(p, &lo, &hi);
        uint8_t* owner = p == 0 ? j->owner.data() : partOwner[size_t(p) - 1].data();
        for (uint32_t a = lo; a < hi; a++) {
            MeshAheadWrite(bucket.get() + start[a]);
            MeshAhead(start.data() + a);
            uint64_t* e = bucket.get() + start[a];
            const size_t k = start[a + 1] - start[a];
            if (k == 0) continue;
            if (k > SMALL_BUCKET) {
                std::sort(e, e + k);
            } else {  // entries are distinct: each goes to the count of those below it
                uint64_t sorted[SMALL_BUCKET];
                for (size_t i = 0; i < k; i++) {
                    size_t rank = 0;
                    for (size_t m = 0; m < k; m++) rank += e[m] < e[i];
                    sorted[rank] = e[i];
                }
                memcpy(e, sorted, k * sizeof(uint64_t));
            }
            uint64_t before = ~0ull;  // no upper point is all ones
            for (size_t i = 0; i < k; i++) {
                const uint64_t upper = e[i] >> 32;
                const uint32_t u = uint32_t(e[i]);
                const uint32_t first = upper != before;
                owner[UseFacet(u)] |= uint8_t(first << UseSide(u));
                e[i] |= uint64_t(GROUP_START) * first;
                before = upper;
            }
        }
    });

    // Number the edges by first use: blockEdges[t / 8] counts the edges owned before
    // facet t & ~7 (a count per facet would be the largest array here after the
    // buckets).
    uint8_t* owner = j->owner.data();
    std::vector<uint32_t> blockEdges((nt + 7) / 8);
    std::vector<uint32_t> partEdges(size_t(threads) + 1, 0);
    MeshRunParts(threads, [&](int p) {
        size_t lo, hi;
        MeshPartRange(nt, threads, p, &lo, &hi);
        for (const auto& po : partOwner)
            for (size_t t = lo; t < hi; t++) owner[t] |= po[t];
        partEdges[size_t(p) + 1] = OwnedInRange(owner + lo, hi - lo);
    });
    partOwner.clear();
    for (int p = 0; p < threads; p++) partEdges[size_t(p) + 1] += partEdges[size_t(p)];
    MeshRunParts(threads, [&](int p) {
        size_t lo, hi;
        MeshPartRange(nt, threads, p, &lo, &hi);
        uint32_t n = partEdges[size_t(p)];
        for (size_t t = lo; t < hi; t++) {
            if ((t & 7) == 0) blockEdges[t / 8] = n;
            n += OwnedCount(owner[t]);
        }
    });
    const uint32_t edges = partEdges[size_t(threads)];
    j->edgeEnds.resize(2 * size_t(edges));
    j->edgeSecond.resize(size_t(edges));
    std::vector<std::vector<MESH_EXTRA>> extras(static_cast<size_t>(threads));
    MeshRunParts(threads, [&](int p) {
        uint32_t lo, hi;
        pointRange(p, &lo, &hi);
        const uint64_t* e = bucket.get();
        uint32_t* ends = j->edgeEnds.data();
        uint32_t* second = j->edgeSecond.data();
        for (uint32_t a = lo; a < hi; a++) {
            MeshAhead(e + start[a]);
            MeshAhead(start.data() + a);
            const size_t k = start[a + 1];
            for (size_t i = start[a]; i < k;) {
                const uint32_t u0 = uint32_t(e[i]) & ~GROUP_START, b = uint32_t(e[i++] >> 32);
                const uint32_t t0 = UseFacet(u0), s0 = UseSide(u0);
                const uint32_t edge = blockEdges[t0 / 8] + OwnedInRange(owner + (t0 & ~7u), t0 & 7) +
                                      OwnedCount(uint8_t(owner[t0] & ((1u << s0) - 1)));
                ends[2 * size_t(edge)] = a;
                ends[2 * size_t(edge) + 1] = b;
                second[edge] = i < k && !(uint32_t(e[i]) & GROUP_START) ? uint32_t(e[i++]) : MESH_NONE;
                while (i < k && !(uint32_t(e[i]) & GROUP_START))
                    extras[size_t(p)].push_back(MESH_EXTRA{edge, uint32_t(e[i++])});
            }
        }
    });
    size_t ne = 0;
    for (const auto& x : extras) ne += x.size();
    j->extras.clear();
    j->extras.reserve(ne);
    for (const auto& x : extras) j->extras.insert(j->extras.end(), x.begin(), x.end());
    std::sort(j->extras.begin(), j->extras.end(), [](const MESH_EXTRA& l, const MESH_EXTRA& r) {
        return l.edge != r.edge ? l.edge < r.edge : l.use < r.use;
    });
}

}  // namespace

// [SECTION] Interface
MESH_JOIN* NewMeshJoin(const VERTEX* v, int32_t triangles, const MESH_OPTIONS* opt) {
    if (triangles < 0 || (triangles > 0 && !v)) return nullptr;
    if (triangles > MESH_MAX_TRIANGLES) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh too large to join");
        return nullptr;
    }
    const float tolerance = opt && opt->tolerance > 0.0f ? opt->tolerance : 0.0f;
    const int threads = MeshThreads(opt ? opt->threads : 0, triangles);
    MESH_JOIN* j = nullptr;
    try {
        j = new MESH_JOIN();
        j->triangles = triangles;
        j->tolerance = std::isfinite(tolerance) ? tolerance : 0.0f;
        JoinExact(j, v, threads);
        if (j->tolerance > 0.0f) SnapPoints(j, j->tolerance, threads);
        BuildEdges(j, threads);
        return j;
    } catch (const std::exception&) {
        delete j;
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh join");
        return nullptr;
    }
}

MESH_JOIN* NewMeshJoinOfPoints(const VERTEX* points, size_t pointCount, const uint32_t* corners, int32_t triangles,
                               int threads) {
    if (triangles < 0 || (triangles > 0 && (!points || !corners))) return nullptr;
    if (triangles > MESH_MAX_TRIANGLES) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh too large to join");
        return nullptr;
    }
    MESH_JOIN* j = nullptr;
    try {
        j = new MESH_JOIN();
        j->triangles = triangles;
        j->tolerance = 0.0f;
        // Numbered again by first corner, as the exact join numbers them.
        const size_t nc = 3 * size_t(triangles);
        std::vector<uint32_t> number(pointCount, MESH_NONE);
        j->corners.resize(nc);
        j->points.reserve(pointCount);
        for (size_t c = 0; c < nc; c++) {
            const uint32_t p = corners[c];
            if (p >= pointCount) throw std::out_of_range("corner");
            if (number[p] == MESH_NONE) number[p] = uint32_t(j->points.size()), j->points.push_back(points[p]);
            j->corners[c] = number[p];
        }
        BuildEdges(j, MeshThreads(threads, triangles));
        return j;
    } catch (const std::out_of_range&) {
        delete j;
        return nullptr;
    } catch (const std::exception&) {
        delete j;
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh join");
        return nullptr;
    }
}

MESH_JOIN* NewMeshJoinOfObject(const STL_OBJ* obj, const MESH_OPTIONS* opt) {
    if (!obj) return nullptr;
    const size_t n = obj->vertices.size() / 3;
    if (n > size_t(MESH_MAX_TRIANGLES)) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh too large to join");
        return nullptr;
    }
    return NewMeshJoin(obj->vertices.data(), int32_t(n), opt);
}

void FreeMeshJoin(MESH_JOIN* join) { delete join; }

void ReleaseMeshCorners(MESH_JOIN* join) {
    if (join) MESH_ARRAY<uint32_t>().swap(join->corners);
}

std::vector<uint32_t> MeshPartEdgeStarts(const MESH_JOIN* j, int parts) {
    std::vector<uint32_t> starts(size_t(parts), 0);
    uint32_t n = 0;
    for (int p = 0; p < parts; p++) {
        size_t lo, hi;
        MeshPartRange(size_t(j->triangles), parts, p, &lo, &hi);
        starts[size_t(p)] = n;
        n += OwnedInRange(j->owner.data() + lo, hi - lo);
    }
    return starts;
}

int MeshEdgeFirstUses(const MESH_JOIN* join, std::vector<uint32_t>* firstUse) {
    if (!join || !firstUse) return 1;
    try {
        firstUse->resize(join->edgeCount());
    } catch (const std::exception&) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh edge list");
        return 1;
    }
    uint32_t* out = firstUse->data();
    MeshWalkEdges(join, 0, size_t(join->triangles), 0, [out](uint32_t e, uint32_t u) { out[e] = u; });
    return 0;
}

uint32_t MeshEdgeUseCount(const MESH_JOIN* join, uint32_t e) {
    if (!join || e >= join->edgeCount()) return 0;
    if (join->edgeSecond[e] == MESH_NONE) return 1;
    auto lo = std::lower_bound(join->extras.begin(), join->extras.end(), e,
                               [](const MESH_EXTRA& x, uint32_t edge) { return x.edge < edge; });
    uint32_t n = 2;
    for (; lo != join->extras.end() && lo->edge == e; ++lo) n++;
    return n;
}

int MeshDrawEdges(const MESH_JOIN* join, const uint8_t* marks, size_t markCount, uint8_t skipMask,
                  int step, int threads, std::vector<uint32_t>* lines) {
    if (!join || !lines) return 1;
    const uint32_t ustep = step < 1 ? 1u : uint32_t(step);
    if (!marks) markCount = 0;
    auto shown = [&](uint32_t t) {
        return t % ustep == 0 && !(t < markCount && (marks[t] & skipMask));
    };
    const int parts = MeshThreads(threads, join->triangles);
    const std::vector<uint32_t> starts = MeshPartEdgeStarts(join, parts);
    const MESH_EXTRA* xs = join->extras.data();
    const size_t nx = join->extras.size();
    const uint32_t* second = join->edgeSecond.data();
    // Runs f(e) for each edge to draw in the part's facets, in edge order.
    auto walk = [&](int p, auto&& f) {
        size_t lo, hi;
        MeshPartRange(size_t(join->triangles), parts, p, &lo, &hi);
        size_t x = size_t(std::lower_bound(xs, xs + nx, starts[size_t(p)],
                                           [](const MESH_EXTRA& m, uint32_t e) { return m.edge < e; }) - xs);
        MeshWalkEdges(join, lo, hi, starts[size_t(p)], [&](uint32_t e, uint32_t u) {
            bool draw = shown(UseFacet(u)) || (second[e] != MESH_NONE && shown(UseFacet(second[e])));
            for (; x < nx && xs[x].edge == e; x++) draw = draw || shown(UseFacet(xs[x].use));
            if (draw) f(e);
        });
    };
    std::vector<size_t> count(size_t(parts) + 1, 0);
    MeshRunParts(parts, [&](int p) {
        size_t n = 0;
        walk(p, [&n](uint32_t) { n++; });
        count[size_t(p) + 1] = n;
    });
    for (int p = 0; p < parts; p++) count[size_t(p) + 1] += count[size_t(p)];
    try {
        lines->resize(2 * count[size_t(parts)]);
    } catch (const std::exception&) {
        EMF_REPORT(ERR_VIEW_NOMEM, "mesh outline");
        return 1;
    }
    uint32_t* out = lines->data();
    const uint32_t* ends = join->edgeEnds.data();
    MeshRunParts(parts, [&](int p) {
        uint32_t* o = out + 2 * count[size_t(p)];
        walk(p, [&o, ends](uint32_t e) {
            *o++ = ends[2 * size_t(e)];
            *o++ = ends[2 * size_t(e) + 1];
        });
    });
    return 0;
}
