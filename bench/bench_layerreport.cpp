// bench_layerreport - the layer report and the layer cross-check on big parts; no
// display needed.
//
//   BM_LayerReportLoad   LoadSLCObj of the 2,000-layer x 200-contour SLC part
//                        (kelmo_samplegen --layers; $KELMO_BENCH_SLC, default
//                        /tmp/kelmo-bench/layers2000.slc): the bar, the report is held
//                        to 2 x its time;
//   BM_LayerReport       BuildLayerReport of that part;
//   BM_LayerCrossCheck   MatchLayers of a million-triangle torus against 2,000 SLC
//                        layers made from its own cut (join, cut, chaining and the
//                        polygon comparison of every layer), on 2 threads: held to 3 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/torus.h"
#include "formats/layerreport.h"
#include "formats/slc.h"
#include "formats/stlobj.h"
#include "mesh/slice.h"

namespace {

std::string SlcPath() {
    const char* p = getenv("KELMO_BENCH_SLC");
    return p && *p ? p : "/tmp/kelmo-bench/layers2000.slc";
}

SLC_OBJ* LoadPart() {
    SLC_OBJ* o = NewSLCObj();
    if (LoadSLCObj(SlcPath().c_str(), o, nullptr, nullptr) != 0) {
        FreeSLCObj(o);
        return nullptr;
    }
    return o;
}

void BM_LayerReportLoad(benchmark::State& state) {
    for (auto _ : state) {
        SLC_OBJ* o = LoadPart();
        if (!o) {
            state.SkipWithError(("cannot load " + SlcPath()).c_str());
            return;
        }
        FreeSLCObj(o);
    }
}

void BM_LayerReport(benchmark::State& state) {
    SLC_OBJ* o = LoadPart();
    if (!o) {
        state.SkipWithError(("cannot load " + SlcPath()).c_str());
        return;
    }
    LAYER_REPORT r;
    for (auto _ : state) {
        BuildLayerReport(&o->head, DefaultLayerMachine(), &r);
        benchmark::DoNotOptimize(r.totals.volume);
    }
    state.counters["layers"] = double(r.layers.size());
    state.counters["faulty"] = double(r.faultyLayers);
    FreeSLCObj(o);
}

void BM_LayerCrossCheck(benchmark::State& state) {
    std::string path = std::string("/tmp/bench_layerreport_") + std::to_string(getpid()) + ".stl";
    if (WriteTorusSTL(path.c_str(), 1000000, false) < 0) {
        state.SkipWithError("cannot write the torus");
        return;
    }
    STL_OBJ* part = LoadSTLobject(nullptr, path.c_str(), "/tmp", nullptr);
    remove(path.c_str());
    if (!part) {
        state.SkipWithError("cannot load the torus");
        return;
    }
    // 2,000 layers through the torus (z -15 .. 15), each holding the torus's own cut.
    const int layers = int(state.range(0));
    std::vector<float> zs;
    for (int i = 0; i < layers; i++) zs.push_back(float(-15.0 + (i + 0.5) * 30.0 / layers));
    std::vector<MESH_CUT> cuts;
    CutMesh(part->vertices.data(), int32_t(part->vertices.size() / 3), zs, 2, &cuts);
    SLC_OBJ* slc = NewSLCObj();
    for (int i = 0; i < layers; i++) {
        int b = 1;
        for (const std::vector<float>& l : cuts[size_t(i)].loops) {
            SLC_ENTRY e{};
            e.type = 1;
            e.z = zs[size_t(i)];
            e.boundaryCount = int32_t(cuts[size_t(i)].loops.size());
            e.boundaryNumber = b++;
            e.vertices = l;
            e.vertices.push_back(l[0]);
            e.vertices.push_back(l[1]);
            e.vertexCount = int32_t(e.vertices.size() / 2);
            slc->entries.push_back(std::move(e));
        }
    }
    MATCH_REPORT m;
    for (auto _ : state) {
        MatchLayers(slc, part, SLICE_DEFAULT_TOLERANCE_PCT, 2, &m);
        // Kept through a read-only copy: GCC compiles the writable DoNotOptimize (the
        // in-out "+m,r" operand) on the report's field into a store of another stack
        // slot over it, which left maxPct a denormal (7.9e-320) instead of the figure.
        const double maxPct = m.maxDifferencePct;
        benchmark::DoNotOptimize(maxPct);
    }
    // The figure shown must be the report's own: the largest of its layers.
    double layersMax = 0.0;
    for (const LAYER_MATCH& l : m.layers) layersMax = std::max(layersMax, l.differencePct);
    if (m.maxDifferencePct != layersMax) {
        char why[96];
        snprintf(why, sizeof why, "maxPct %g is not its layers' largest %g", m.maxDifferencePct, layersMax);
        state.SkipWithError(why);
    }
    state.counters["triangles"] = double(part->vertices.size() / 3);
    state.counters["over"] = double(m.overTolerance);
    state.counters["maxPct"] = m.maxDifferencePct;
    FreeSLCObj(slc);
    FreeSTLObj(part);
}

}  // namespace

BENCHMARK(BM_LayerReportLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LayerReport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LayerCrossCheck)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
