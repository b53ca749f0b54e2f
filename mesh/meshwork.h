// meshwork.h - helpers shared by the join and the report (not part of the module's
// interface): the thread count and running one function over parts in parallel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "mesh/mesh.h"

// The loops here read (and write) their big arrays in order, several at once. Some
// machines' hardware prefetchers do not keep up with that many streams (a facet pass
// ran twice as fast with these hints on a virtual machine), so each loop asks for the
// cache line this far ahead of where it reads.
constexpr size_t MESH_AHEAD = 1024;  // bytes
template <class T>
inline void MeshAhead(const T* p) {
    __builtin_prefetch(reinterpret_cast<const char*>(p) + MESH_AHEAD);
}
template <class T>
inline void MeshAheadWrite(T* p) {
    __builtin_prefetch(reinterpret_cast<const char*>(p) + MESH_AHEAD, 1);
}

// Below this many facets the work runs on one thread: starting threads would cost
// more than it saves.
constexpr int32_t MESH_PARALLEL_MIN = 20000;

inline int MeshThreads(int threads, int64_t work) {
    if (threads <= 0) {
        unsigned hc = std::thread::hardware_concurrency();
        threads = hc ? int(hc) : 1;
    }
    if (threads > MESH_MAX_THREADS) threads = MESH_MAX_THREADS;
    if (work < MESH_PARALLEL_MIN) threads = 1;
    return threads;
}

// Runs f(part) for part 0 .. parts - 1, part 0 on the calling thread. A part whose
// thread cannot be started runs on the calling thread after it. The first exception
// of any part is thrown again here once all have ended.
template <class F>
void MeshRunParts(int parts, F&& f) {
    if (parts <= 1) {
        f(0);
        return;
    }
    std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
    std::vector<std::thread> pool;
    std::vector<int> inline_;
    pool.reserve(size_t(parts));
    for (int p = 1; p < parts; p++) {
        try {
            pool.emplace_back([&f, &errors, p] {
                try {
                    f(p);
                } catch (...) {
                    errors[size_t(p)] = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            inline_.push_back(p);
        }
    }
    try {
        f(0);
    } catch (...) {
        errors[0] = std::current_exception();
    }
    for (int p : inline_) {
        try {
            f(p);
        } catch (...) {
            errors[size_t(p)] = std::current_exception();
        }
    }
    for (std::thread& t : pool) t.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

// The part's share [lo, hi) of n items split into `parts` nearly equal pieces.
inline void MeshPartRange(size_t n, int parts, int part, size_t* lo, size_t* hi) {
    *lo = n * size_t(part) / size_t(parts);
    *hi = n * size_t(part + 1) / size_t(parts);
}

// Bits set in x, without the library call that __builtin_popcount becomes on the
// baseline x86-64 target.
inline uint32_t PopCount64(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return uint32_t((x * 0x0101010101010101ull) >> 56);
}
// Edges a facet owns: the bits of its owner byte (three low bits).
inline uint32_t OwnedCount(uint8_t bits) { return (0x32212110u >> (4 * (bits & 7))) & 0xf; }
// Edges owned by n facets' owner bytes.
inline uint32_t OwnedInRange(const uint8_t* own, size_t n) {
    uint32_t count = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, own + i, 8);
        count += PopCount64(w);
    }
    for (; i < n; i++) count += OwnedCount(own[i]);
    return count;
}

// Facet of a use and the use's side.
inline uint32_t UseFacet(uint32_t use) { return use / 3; }
inline uint32_t UseSide(uint32_t use) { return use % 3; }
inline uint32_t NextCorner(uint32_t use) { return use % 3 == 2 ? use - 2 : use + 1; }

// Runs over the edges whose first use lies in facets [lo, hi): visit(e, firstUse) in
// edge order. firstEdge is the index of the first such edge.
template <class F>
void MeshWalkEdges(const MESH_JOIN* j, size_t lo, size_t hi, uint32_t firstEdge, F&& visit) {
    uint32_t e = firstEdge;
    const uint8_t* own = j->owner.data();
    for (size_t t = lo; t < hi; t++) {
        MeshAhead(own + t);
        uint8_t bits = own[t];
        if (!bits) continue;
        for (uint32_t s = 0; s < 3; s++)
            if (bits & (1u << s)) visit(e++, uint32_t(3 * t + s));
    }
}

// Edges whose first use lies in facets before t, for each part start of a split of the
// facets into `parts`: starts[p] for part p.
std::vector<uint32_t> MeshPartEdgeStarts(const MESH_JOIN* j, int parts);

// [SECTION] Crossing facets (intersect.cpp)
// Whether facets f and g cross (the rules are in intersect.cpp); corners are the
// join's point indices, v the facets' own corners.
bool MeshFacetsCross(const VERTEX* v, const uint32_t* corners, uint32_t f, uint32_t g);
// Every crossing pair among the facets whose state has takeBit: (lower << 32 | higher),
// sorted. Runs on `threads` threads.
void MeshCrossingPairs(const VERTEX* v, const uint32_t* corners, const uint8_t* state, uint8_t takeBit,
                       size_t nt, int threads, std::vector<uint64_t>* pairs);
// NewMeshReport with the crossing pairs already found: `crossing` holds every crossing
// pair among the facets the report takes as solid (analysed, finite, of non-zero area,
// no repeated corners after the join), as MeshCrossingPairs lists them; null searches.
MESH_REPORT* NewMeshReportWithCrossings(const MESH_INPUT* in, const MESH_JOIN* join, const MESH_OPTIONS* opt,
                                        const std::vector<uint64_t>* crossing);
// The join of facets whose corners already index points of distinct positions (the
// points of an exact join, a subset of them used): the same join NewMeshJoin makes of
// those facets' vertices, without looking the corners up. Null on bad arguments (a
// corner past pointCount; silent) or out of memory (reported).
MESH_JOIN* NewMeshJoinOfPoints(const VERTEX* points, size_t pointCount, const uint32_t* corners, int32_t triangles,
                               int threads);
