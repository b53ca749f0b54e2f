// slice.cpp - planar cuts of a mesh and the layer cross-check of SLC files.
#include "mesh/slice.h"

#include <algorithm>
#include <atomic>
#include <clipper.hpp>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "formats/layerreport.h"
#include "mesh/mesh.h"

namespace {

// Deleter for the unique_ptr in CutMesh, so FreeMeshJoin releases the join on every return once it
// has been made.
struct JoinFree {
    void operator()(MESH_JOIN* j) const { FreeMeshJoin(j); }
};

// A positive request is used as given. Zero or a negative request takes the machine's count,
// capped at MESH_MAX_THREADS, and falls back to 1 when hardware_concurrency reports 0.
int ThreadCount(int threads) {
    if (threads > 0) return threads;
    unsigned n = std::thread::hardware_concurrency();
    return n ? int(std::min(n, unsigned(MESH_MAX_THREADS))) : 1;
}

// Runs job(i) for i in [0, n) on up to `threads` threads.
template <typename JOB>
void ForEach(size_t n, int threads, JOB job) {
    // Workers claim indices with fetch_add, so each i in [0, n) runs exactly once, on whichever
    // thread claims it. job must tolerate different indices running at the same time.
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        for (size_t i; (i = next.fetch_add(1)) < n;) job(i);
    };
    // At least one thread and no more than there are jobs. For example, n = 3 with 8 threads gives
    // 3, and n = 0 gives 1, whose worker returns at once.
    int t = std::max(1, std::min(ThreadCount(threads), int(n)));
    std::vector<std::thread> pool;
    for (int k = 1; k < t; k++) pool.emplace_back(worker);
    // The calling thread is one of the t workers, so only t - 1 are spawned. The joins below keep
    // next and job alive until every worker has finished.
    worker();
    for (std::thread& th : pool) th.join();
}

// One facet's piece of a plane cut. The next segment of the same loop has its from equal to this
// one's to.
struct SEGMENT {
    uint64_t from, to;  // the mesh edges it crosses (lower point index in the high half)
    float x, y;         // where it starts
};

// Order-independent key, so both facets on an edge give the same value: EdgeKey(7, 3) and
// EdgeKey(3, 7) are both 3 << 32 | 7.
uint64_t EdgeKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
}

// Where the edge a-b meets the plane, computed from its lower point index so that both
// facets of the edge find the same point.
void Crossing(const MESH_JOIN& j, uint32_t a, uint32_t b, float z, float* x, float* y) {
    if (b < a) std::swap(a, b);
    const VERTEX& p = j.points[a];
    const VERTEX& q = j.points[b];
    // Callers pass only sides with one corner below z and the other not below it, so the two
    // heights differ and t lies in [0, 1]. Double keeps the interpolation from losing float
    // precision.
    double t = (double(z) - p.z) / (double(q.z) - p.z);
    *x = float(p.x + t * (double(q.x) - p.x));
    *y = float(p.y + t * (double(q.y) - p.y));
}

// Makes one segment per facet that crosses z, then chains the segments into loops appended to cut.
// facets holds n facet indices into j.corners.
void CutLayer(const MESH_JOIN& j, const uint32_t* facets, size_t n, float z, MESH_CUT* cut) {
    std::vector<SEGMENT> segs;
    segs.reserve(n);
    for (size_t f = 0; f < n; f++) {
        const uint32_t* c = &j.corners[3 * size_t(facets[f])];
        int down = -1, up = -1;
        // Side k runs from corner k to corner k + 1. With corner heights 0, 2, 2 and a plane at 1,
        // side 0 goes from below to above (up = 0) and side 2 goes back below (down = 2).
        for (int k = 0; k < 3; k++) {
            bool belowA = j.points[c[k]].z < z, belowB = j.points[c[(k + 1) % 3]].z < z;
            if (belowA && !belowB) up = k;
            if (!belowA && belowB) down = k;
        }
        // A facet with every corner on one side has neither kind of side. Because corners at the
        // plane count as above, a facet that only touches the plane from above is skipped.
        if (down < 0 || up < 0) continue;
        SEGMENT s;
        s.from = EdgeKey(c[down], c[(down + 1) % 3]);
        s.to = EdgeKey(c[up], c[(up + 1) % 3]);
        // The segment starts where the down side meets the plane. Each loop corner is therefore
        // the crossing on an edge that two consecutive segments share.
        Crossing(j, c[down], c[(down + 1) % 3], z, &s.x, &s.y);
        segs.push_back(s);
    }
    // Sorted by from so that find can binary search. Segments with equal from keys stay in no
    // particular order.
    std::sort(segs.begin(), segs.end(), [](const SEGMENT& a, const SEGMENT& b) { return a.from < b.from; });
    std::vector<uint8_t> used(segs.size(), 0);
    // Returns the index of the first unused segment starting on edge key, or -1. Where more than
    // two facets share an edge, several segments match and the first unused one wins.
    auto find = [&](uint64_t key) -> long {
        auto it = std::lower_bound(segs.begin(), segs.end(), key,
                                   [](const SEGMENT& s, uint64_t k) { return s.from < k; });
        for (; it != segs.end() && it->from == key; ++it)
            if (!used[size_t(it - segs.begin())]) return long(it - segs.begin());
        return -1;
    };
    // Each unused segment starts a chain that follows to → from until no unused successor is left.
    // A closed loop stops because its starting segment is already marked used.
    for (size_t i = 0; i < segs.size(); i++) {
        if (used[i]) continue;
        std::vector<float> loop;
        long cur = long(i);
        for (;;) {
            used[size_t(cur)] = 1;
            loop.push_back(segs[size_t(cur)].x);
            loop.push_back(segs[size_t(cur)].y);
            long next = find(segs[size_t(cur)].to);
            if (next < 0) break;
            cur = next;
        }
        // A chain counts as closed only when its last segment leads back to the edge the first one
        // started on. An open chain is still kept as a loop.
        if (segs[size_t(cur)].to != segs[i].from) cut->openChains++;
        cut->loops.push_back(std::move(loop));
    }
}

// n is the number of x, y pairs. Coordinates are scaled and rounded: x = 1.23456 gives 12345.6,
// stored as 12346.
ClipperLib::Path ToPath(const float* xy, size_t n) {
    ClipperLib::Path p;
    p.reserve(n);
    for (size_t k = 0; k < n; k++)
        p.emplace_back(ClipperLib::cInt(std::llround(xy[2 * k] * SLICE_CLIP_SCALE)),
                       ClipperLib::cInt(std::llround(xy[2 * k + 1] * SLICE_CLIP_SCALE)));
    return p;
}

// Sums signed areas, so holes in the clipper's output subtract. The result is in model units
// squared.
double PathsArea(const ClipperLib::Paths& ps) {
    double a = 0.0;
    for (const ClipperLib::Path& p : ps) a += ClipperLib::Area(p);
    return a / (SLICE_CLIP_SCALE * SLICE_CLIP_SCALE);
}

// Even-odd area of closed paths: each path's area counts positive at an even nesting
// depth and negative at an odd one, the depth being how many other paths hold its
// first corner (a corner on another path's boundary counts as inside it).
double EvenOddArea(const ClipperLib::Paths& ps) {
    struct BOX {
        ClipperLib::cInt x0, y0, x1, y1;
    };
    std::vector<BOX> boxes;
    for (const ClipperLib::Path& p : ps) {
        // An empty path gets an inverted box (x0 > x1) that no point can fall inside.
        BOX b{0, 0, -1, -1};
        if (!p.empty()) b = BOX{p[0].X, p[0].Y, p[0].X, p[0].Y};
        for (const ClipperLib::IntPoint& q : p) {
            b.x0 = std::min(b.x0, q.X);
            b.x1 = std::max(b.x1, q.X);
            b.y0 = std::min(b.y0, q.Y);
            b.y1 = std::max(b.y1, q.Y);
        }
        boxes.push_back(b);
    }
    double a = 0.0;
    for (size_t i = 0; i < ps.size(); i++) {
        // Paths with fewer than three corners add no area and never count as containers.
        if (ps[i].size() < 3) continue;
        const ClipperLib::IntPoint& q = ps[i][0];
        int depth = 0;
        for (size_t j = 0; j < ps.size(); j++) {
            const BOX& b = boxes[j];
            // The bounding box rejects most paths before the costlier PointInPolygon test.
            if (j == i || ps[j].size() < 3 || q.X < b.x0 || q.X > b.x1 || q.Y < b.y0 || q.Y > b.y1) continue;
            if (ClipperLib::PointInPolygon(q, ps[j]) != 0) depth++;
        }
        const double own = std::fabs(ClipperLib::Area(ps[i]));
        // Winding is ignored and depth alone sets the sign. A 10 × 10 square holding a 2 × 2
        // square gives 100 - 4 = 96.
        a += depth % 2 ? -own : own;
    }
    return a / (SLICE_CLIP_SCALE * SLICE_CLIP_SCALE);
}

// Area of subject op clip, both filled even-odd.
double ClipArea(const ClipperLib::Paths& subject, const ClipperLib::Paths& clip, ClipperLib::ClipType op) {
    ClipperLib::Clipper c;
    c.AddPaths(subject, ClipperLib::ptSubject, true);
    // An empty clip set is not added, so the operation runs on the subject alone.
    if (!clip.empty()) c.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    c.Execute(op, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return PathsArea(out);
}

}  // namespace

int CutMesh(const VERTEX* v, int32_t triangles, const std::vector<float>& zs, int threads,
            std::vector<MESH_CUT>* cuts) {
    // One empty cut per plane is set before any early return, so cuts always has zs.size()
    // entries.
    cuts->assign(zs.size(), MESH_CUT{});
    // No facets or no planes counts as success, with empty cuts.
    if (triangles <= 0 || zs.empty()) return 0;
    MESH_OPTIONS opt{0.0f, threads, 0};
    std::unique_ptr<MESH_JOIN, JoinFree> join(NewMeshJoin(v, triangles, &opt));
    // A failed join is the only error; cuts then holds empty entries.
    if (!join) return 1;
    const MESH_JOIN& j = *join;
    // Planes in z order; each facet goes to the planes between its lowest and highest
    // corner (lowest < z <= highest), counted first, then filled.
    std::vector<uint32_t> order(zs.size());
    for (size_t i = 0; i < zs.size(); i++) order[i] = uint32_t(i);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return zs[a] < zs[b]; });
    std::vector<float> sorted(zs.size());
    // Example: zs = {3, 1, 2} gives order {1, 2, 0} and sorted {1, 2, 3}.
    for (size_t i = 0; i < zs.size(); i++) sorted[i] = zs[order[i]];
    std::vector<uint32_t> lo(static_cast<size_t>(triangles)), hi(static_cast<size_t>(triangles));
    std::vector<size_t> start(zs.size() + 1, 0);
    for (int32_t t = 0; t < triangles; t++) {
        const uint32_t* c = &j.corners[3 * size_t(t)];
        float z0 = std::min({j.points[c[0]].z, j.points[c[1]].z, j.points[c[2]].z});
        float z1 = std::max({j.points[c[0]].z, j.points[c[1]].z, j.points[c[2]].z});
        // upper_bound selects the planes [lo, hi) with z0 < z <= z1. With sorted {1, 2, 3} and
        // corners from 1 to 2.5, lo = 1 and hi = 2, so only the plane at 2 is used. The plane at 1
        // is left out because every corner counts as above it.
        lo[size_t(t)] = uint32_t(std::upper_bound(sorted.begin(), sorted.end(), z0) - sorted.begin());
        hi[size_t(t)] = uint32_t(std::upper_bound(sorted.begin(), sorted.end(), z1) - sorted.begin());
        // The first pass counts facets per plane into start[k + 1]. The prefix sum after it makes
        // start[k] the offset of plane k's facets in bucket.
        for (uint32_t k = lo[size_t(t)]; k < hi[size_t(t)]; k++) start[k + 1]++;
    }
    for (size_t k = 0; k < zs.size(); k++) start[k + 1] += start[k];
    std::vector<uint32_t> bucket(start.back());
    // fill[k] is the next free slot of plane k, so the second pass lists each plane's facets in
    // ascending order.
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (int32_t t = 0; t < triangles; t++)
        for (uint32_t k = lo[size_t(t)]; k < hi[size_t(t)]; k++) bucket[fill[k]++] = uint32_t(t);
    // Each plane writes only its own cut, reached through order[k], so planes can run on separate
    // threads.
    ForEach(zs.size(), threads, [&](size_t k) {
        CutLayer(j, bucket.data() + start[k], start[k + 1] - start[k], sorted[k], &(*cuts)[order[k]]);
    });
    return 0;
}

int MatchLayers(const SLC_OBJ* slc, const STL_OBJ* part, double tolerancePct, int threads, MATCH_REPORT* out) {
    *out = MATCH_REPORT{};
    std::vector<std::pair<long, long>> ranges;
    // Each range is a half-open span [first, second) of entry indices forming one layer. The
    // layer's z is taken from its first entry.
    SLCLayerRanges(slc, &ranges);
    std::vector<float> zs;
    for (const auto& r : ranges) zs.push_back(slc->entries[size_t(r.first)].z);
    std::vector<MESH_CUT> cuts;
    // Three vertices per facet. A failed cut returns 1 with no layers.
    if (CutMesh(part->vertices.data(), int32_t(part->vertices.size() / 3), zs, threads, &cuts) != 0) return 1;
    out->layers.resize(ranges.size());
    // Layer i writes only out->layers[i] and reads cuts[i], the cut at zs[i].
    ForEach(ranges.size(), threads, [&](size_t i) {
        LAYER_MATCH& m = out->layers[i];
        m.z = zs[i];
        ClipperLib::Paths file, cut;
        for (long e = ranges[i].first; e < ranges[i].second; e++) {
            const SLC_ENTRY& en = slc->entries[size_t(e)];
            file.push_back(ToPath(en.vertices.data(), en.vertices.size() / 2));
        }
        for (const std::vector<float>& l : cuts[i].loops) cut.push_back(ToPath(l.data(), l.size() / 2));
        // Corners within SLICE_CLEAN_DISTANCE of the line through their neighbours go
        // first (the cut has one on every facet diagonal); the polygon clipper's time
        // grows with the corners.
        ClipperLib::CleanPolygons(file, SLICE_CLEAN_DISTANCE);
        ClipperLib::CleanPolygons(cut, SLICE_CLEAN_DISTANCE);
        // |A xor B| = |A| + |B| - 2 |A and B|: the intersection is several times quicker
        // than the exclusive or, above all where the two share edges.
        m.fileArea = EvenOddArea(file);
        m.partArea = EvenOddArea(cut);
        // Clamped at zero against rounding. Example: file 100, part 98 and intersection 97 give
        // 100 + 98 - 194 = 4, which is 4 % of the file's area.
        m.difference = std::max(0.0, m.fileArea + m.partArea - 2.0 * ClipArea(file, cut, ClipperLib::ctIntersection));
        // With no file area the part's area is the base. With neither, the percentage is 0.
        double base = m.fileArea > 0 ? m.fileArea : m.partArea;
        m.differencePct = base > 0 ? 100.0 * m.difference / base : 0.0;
        // The test is strictly greater, so a difference equal to the tolerance passes.
        m.overTolerance = m.differencePct > tolerancePct;
        // Layers within tolerance get no notes, which also skips the per-contour clipping.
        if (!m.overTolerance) return;
        // A file contour that meets the cut on less than 1 % of its own area is named by its
        // 1-based position. Zero-area contours are skipped.
        for (size_t k = 0; k < file.size(); k++) {
            double own = std::fabs(ClipperLib::Area(file[k])) / (SLICE_CLIP_SCALE * SLICE_CLIP_SCALE);
            if (own > 0 && ClipArea({file[k]}, cut, ClipperLib::ctIntersection) < 0.01 * own)
                m.notes.push_back("extra contour " + std::to_string(k + 1));
        }
        for (size_t k = 0; k < cut.size(); k++) {
            double own = std::fabs(ClipperLib::Area(cut[k])) / (SLICE_CLIP_SCALE * SLICE_CLIP_SCALE);
            // cut[k] was built from cuts[i].loops[k], so the note gives that loop's first corner
            // in model units.
            if (own > 0 && ClipArea({cut[k]}, file, ClipperLib::ctIntersection) < 0.01 * own) {
                char buf[96];
                snprintf(buf, sizeof buf, "missing contour at %g, %g", double(cuts[i].loops[k][0]),
                         double(cuts[i].loops[k][1]));
                m.notes.push_back(buf);
            }
        }
    });
    // Totals are gathered once every layer has finished: the largest percentage, the number of
    // layers over tolerance, and the open chains of every plane.
    for (const LAYER_MATCH& m : out->layers) {
        out->maxDifferencePct = std::max(out->maxDifferencePct, m.differencePct);
        if (m.overTolerance) out->overTolerance++;
    }
    for (const MESH_CUT& c : cuts) out->openChains += c.openChains;
    return 0;
}
