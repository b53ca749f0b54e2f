// bench_mesh - the mesh module's speed and memory beside the binary load of the same
// part, so that the ratios can be read off.
//
// A closed torus of 1,000,000 triangles (the mesh of bench/mkmesh.cpp) is written as a
// binary STL file into the temporary folder and loaded once. Benchmarks:
//   BM_LoadBinary          LoadSTLobject of the file (the bar: the join should take
//                          well under it, the full check at most 1.5 x);
//   BM_JoinExact/threads   NewMeshJoin, exact;
//   BM_JoinTolerance/thr   NewMeshJoin with a tolerance of 1e-4;
//   BM_DrawEdges/threads   the outline line list with marks (every 50th facet blanked);
//   BM_Report/threads      NewMeshReportOfObject: join and analysis.
//   BM_ReportCrossing/thr  the same on two tori of half a million triangles each, the
//                          second moved by 60 along x, so that they cross along two
//                          curves (crossing pairs and overlapping shells to find).
//   BM_Thickness/threads   MeshThicknessOfObject: the facet tree and a ray per facet
//                          (the bar: 1.5 s on 2 cores);
//   BM_BvhBuild            NewMeshBvhOfObject alone (once per part when picking starts);
//   BM_PickRay             one pick's cast on the built tree: a ray from a point off the
//                          part through a random point of it, the nearest crossing;
//   BM_MeasurePick         the same ray through the document's MeasurePick: the ray into
//                          the object through its transform, the cast and the snap (the
//                          bar: 10 ms; the tree is built when picking is turned on).
// Memory counters, per triangle: mesh_B (the loaded object's arrays), kept_B (what the
// join keeps for drawing once the corners are released), peak_B (the most the call
// had allocated above what was live before it). Wall time (the work runs on threads);
// the CPU column is the calling thread's. On a machine whose other core is busy the
// /2 runs wait for it at every step that splits, and show no gain.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/tkerrors.h"
#include "bench/torus.h"
#include "formats/stlobj.h"
#include "document/document.h"
#include "document/measure.h"
#include "document/xform.h"
#include "mesh/bvh.h"
#include "mesh/mesh.h"
#include "mesh/thickness.h"

// [SECTION] Allocation counting
static std::atomic<int64_t> gLive{0}, gPeak{0};

static void* Counted(size_t n) {
    void* p = malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    int64_t live = gLive += int64_t(malloc_usable_size(p));
    int64_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return p;
}
static void Uncounted(void* p) {
    if (!p) return;
    gLive -= int64_t(malloc_usable_size(p));
    free(p);
}
void* operator new(size_t n) { return Counted(n); }
void* operator new[](size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }
// Over-aligned types (the facet tree's nodes, a cache line each) come here.
static void* CountedAligned(size_t n, std::align_val_t a) {
    void* p = nullptr;
    if (posix_memalign(&p, std::max(sizeof(void*), size_t(a)), n ? n : 1) != 0) throw std::bad_alloc();
    int64_t live = gLive += int64_t(malloc_usable_size(p));
    int64_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return p;
}
void* operator new(size_t n, std::align_val_t a) { return CountedAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return CountedAligned(n, a); }
void operator delete(void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Uncounted(p); }

namespace {

// Bytes allocated at the peak of f() above what was live before it.
template <class F>
int64_t PeakOf(F&& f) {
    const int64_t before = gLive.load();
    gPeak.store(before);
    f();
    return gPeak.load() - before;
}

// [SECTION] The part
const long kTriangles = 1000000;

std::string& PartFolder() {
    static std::string folder;
    return folder;
}
std::string& PartPath() {
    static std::string path;
    return path;
}

// The torus of bench/mkmesh.cpp, binary.
bool WriteTorus(const std::string& path, long want) { return WriteTorusSTL(path.c_str(), want, false) >= 0; }

STL_OBJ* Load() { return LoadSTLobject(nullptr, PartPath().c_str(), PartFolder().c_str(), nullptr); }

STL_OBJ* Part() {
    static STL_OBJ* part = Load();
    return part;
}

// Two tori of kTriangles / 2 each, the second 60 mm along x: crossing facets.
STL_OBJ* CrossingPart() {
    static STL_OBJ* part = [] {
        const std::string path = PartFolder() + "/bench_mesh_half_" + std::to_string(getpid()) + ".stl";
        if (!WriteTorus(path, kTriangles / 2)) return static_cast<STL_OBJ*>(nullptr);
        STL_OBJ* o = LoadSTLobject(nullptr, path.c_str(), PartFolder().c_str(), nullptr);
        remove(path.c_str());
        if (!o) return o;
        const size_t n = o->vertices.size();
        o->vertices.reserve(2 * n);
        for (size_t i = 0; i < n; i++) {
            const VERTEX v = o->vertices[i];
            o->vertices.push_back(VERTEX{v.x + 60, v.y, v.z});
        }
        o->normals.reserve(2 * o->normals.size());
        o->normals.insert(o->normals.end(), o->normals.begin(), o->normals.end());
        o->marks.assign(n / 3 * 2, 0);
        return o;
    }();
    return part;
}

double PerTri(int64_t bytes, const STL_OBJ* o) { return double(bytes) / double(o->triangleCount()); }

int64_t MeshBytes(const STL_OBJ* o) {
    return int64_t(o->vertices.capacity() * sizeof(VERTEX) + o->normals.capacity() * sizeof(NORMAL) +
                   o->marks.capacity());
}

int64_t KeptBytes(const MESH_JOIN* j) {
    return int64_t(j->points.capacity() * sizeof(VERTEX) + j->edgeEnds.capacity() * 4 +
                   j->edgeSecond.capacity() * 4 + j->owner.capacity() + j->extras.capacity() * sizeof(MESH_EXTRA));
}

// [SECTION] Benchmarks
void BM_LoadBinary(benchmark::State& state) {
    int64_t peak = 0;
    int64_t mesh = 0;
    for (auto _ : state) {
        STL_OBJ* o = nullptr;
        peak = PeakOf([&] { o = Load(); });
        if (!o) {
            state.SkipWithError("load failed");
            return;
        }
        mesh = MeshBytes(o);
        state.PauseTiming();
        FreeSTLObj(o);
        state.ResumeTiming();
    }
    state.counters["mesh_B"] = PerTri(mesh, Part());
    state.counters["peak_B"] = PerTri(peak, Part());
}

void BM_Join(benchmark::State& state, float tolerance) {
    STL_OBJ* o = Part();
    if (!o) return state.SkipWithError("no part");
    MESH_OPTIONS opt{tolerance, int(state.range(0)), 0};
    int64_t peak = 0, kept = 0;
    size_t points = 0, edges = 0;
    for (auto _ : state) {
        MESH_JOIN* j = nullptr;
        peak = PeakOf([&] { j = NewMeshJoinOfObject(o, &opt); });
        if (!j) return state.SkipWithError("join failed");
        state.PauseTiming();
        ReleaseMeshCorners(j);
        kept = KeptBytes(j);
        points = j->points.size();
        edges = j->edgeCount();
        FreeMeshJoin(j);
        state.ResumeTiming();
    }
    state.counters["mesh_B"] = PerTri(MeshBytes(o), o);
    state.counters["kept_B"] = PerTri(kept, o);
    state.counters["peak_B"] = PerTri(peak, o);
    state.counters["points"] = double(points);
    state.counters["edges"] = double(edges);
}
void BM_JoinExact(benchmark::State& state) { BM_Join(state, 0.0f); }
void BM_JoinTolerance(benchmark::State& state) { BM_Join(state, 1e-4f); }

void BM_DrawEdges(benchmark::State& state) {
    STL_OBJ* o = Part();
    if (!o) return state.SkipWithError("no part");
    MESH_OPTIONS opt{0, 2, 0};
    MESH_JOIN* j = NewMeshJoinOfObject(o, &opt);
    if (!j) return state.SkipWithError("join failed");
    ReleaseMeshCorners(j);
    std::vector<uint8_t> marks(o->marks.size(), 0);
    for (size_t t = 0; t < marks.size(); t += 50) marks[t] = MARK_BLANKED;
    std::vector<uint32_t> lines;
    for (auto _ : state) {
        lines.clear();
        MeshDrawEdges(j, marks.data(), marks.size(), MESH_HIDDEN_MARKS, 1, int(state.range(0)), &lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines_B"] = PerTri(int64_t(lines.capacity() * 4), o);
    FreeMeshJoin(j);
}

void ReportOf(benchmark::State& state, STL_OBJ* o) {
    if (!o) return state.SkipWithError("no part");
    MESH_OPTIONS opt{0, int(state.range(0)), 0};
    int64_t peak = 0;
    int64_t defects = -1, crossing = -1;
    for (auto _ : state) {
        MESH_REPORT* r = nullptr;
        peak = PeakOf([&] { r = NewMeshReportOfObject(o, &opt); });
        if (!r) return state.SkipWithError("report failed");
        defects = r->defectTotal();
        crossing = r->defects[MESH_INTERSECTING_FACETS].count;
        state.PauseTiming();
        FreeMeshReport(r);
        state.ResumeTiming();
    }
    state.counters["mesh_B"] = PerTri(MeshBytes(o), o);
    state.counters["peak_B"] = PerTri(peak, o);
    state.counters["defects"] = double(defects);
    state.counters["crossing"] = double(crossing);
}
void BM_Report(benchmark::State& state) { ReportOf(state, Part()); }
void BM_ReportCrossing(benchmark::State& state) { ReportOf(state, CrossingPart()); }

void BM_Thickness(benchmark::State& state) {
    STL_OBJ* o = Part();
    if (!o) return state.SkipWithError("no part");
    std::vector<float> th;
    int64_t peak = 0;
    for (auto _ : state) {
        peak = PeakOf([&] {
            if (MeshThicknessOfObject(o, int(state.range(0)), &th) != 0) state.SkipWithError("thickness failed");
        });
    }
    float least = MESH_NO_WALL;
    for (float t : th) least = std::min(least, t);
    state.counters["peak_B"] = PerTri(peak, o);
    state.counters["thinnest"] = double(least);
}

void BM_BvhBuild(benchmark::State& state) {
    STL_OBJ* o = Part();
    if (!o) return state.SkipWithError("no part");
    int64_t peak = 0;
    for (auto _ : state) {
        MESH_BVH* b = nullptr;
        peak = PeakOf([&] { b = NewMeshBvhOfObject(o, MARK_REMOVED); });
        if (!b) return state.SkipWithError("build failed");
        state.PauseTiming();
        FreeMeshBvh(b);
        state.ResumeTiming();
    }
    state.counters["peak_B"] = PerTri(peak, o);
}

void BM_PickRay(benchmark::State& state) {
    STL_OBJ* o = Part();
    if (!o) return state.SkipWithError("no part");
    MESH_BVH* b = NewMeshBvhOfObject(o, MARK_REMOVED);
    if (!b) return state.SkipWithError("build failed");
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    int64_t hits = 0, rays = 0;
    for (auto _ : state) {
        const VERTEX& aim = o->vertices[next() % o->vertices.size()];
        const float eye[3] = {30.0f, -200.0f, 120.0f};
        const float d[3] = {aim.x - eye[0], aim.y - eye[1], aim.z - eye[2]};
        MESH_HIT h;
        hits += MeshBvhRayCast(b, eye, d, 0.0f, INFINITY, -1, &h);
        rays++;
        benchmark::DoNotOptimize(h);
    }
    state.counters["hit_share"] = double(hits) / double(rays ? rays : 1);
    FreeMeshBvh(b);
}

void BM_MeasurePick(benchmark::State& state) {
    DOCUMENT* doc = DocNew();
    STL_OBJ* o = doc ? Load() : nullptr;
    if (!o || DocAppendObject(doc, &o->head) != 0) {
        if (o) FreeSTLObj(o);
        DocFree(doc);
        return state.SkipWithError("no part");
    }
    DocSelect(doc, &o->head);
    DocSetTransformValue(doc, XF_TRANSLATE, 0, 25.0f);  // a pending move: the ray goes through it
    MeasureSetActive(doc, 1);
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    int64_t snapped = 0, picks = 0;
    for (auto _ : state) {
        const VERTEX& aim = o->vertices[next() % o->vertices.size()];
        const float eye[3] = {30.0f, -200.0f, 120.0f};
        const float d[3] = {aim.x + 25.0f - eye[0], aim.y - eye[1], aim.z - eye[2]};
        MEASURE_POINT p;
        MeasurePick(doc, eye, d, 0.2f, &p);
        snapped += p.snap != MEASURE_SNAP_FACE;
        picks++;
        benchmark::DoNotOptimize(p);
    }
    state.counters["snapped_share"] = double(snapped) / double(picks ? picks : 1);
    DocFree(doc);
}

}  // namespace

BENCHMARK(BM_MeasurePick)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Thickness)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BvhBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PickRay)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_LoadBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_JoinExact)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_JoinTolerance)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DrawEdges)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Report)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReportCrossing)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    const char* tmp = getenv("TMPDIR");
    PartFolder() = tmp && *tmp ? tmp : "/tmp";
    PartPath() = PartFolder() + "/bench_mesh_" + std::to_string(getpid()) + ".stl";
    if (!WriteTorus(PartPath(), kTriangles)) {
        fprintf(stderr, "cannot write %s\n", PartPath().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeSTLObj(Part());
    FreeSTLObj(CrossingPart());
    remove(PartPath().c_str());
    return 0;
}
