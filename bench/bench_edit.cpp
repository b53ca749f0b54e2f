// bench_edit - triangle editing on a part of a million triangles.
//
// A latitude-longitude sphere of 1,000,000 triangles is one STL object of a view in a
// 730 x 772 window. Benchmarks:
//   BM_PickAndSelect   a control + right click (triangle pick, the mark toggled) and the
//                      triangle query's rebuild of its list (goal: under 100 ms);
//   BM_VertexPass      one pass over the vertex array computing area and volume, as
//                      loading does (the bar for Apply);
//   BM_ApplyRemoval    Modify > Apply after two triangles near the start were marked
//                      removed: the arrays closed up and the figures recomputed
//                      (goal: at most 1.5 x BM_VertexPass).
// Run under a display for the pick: DISPLAY=:93 bench_edit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_part.h"
#include "operations/triangles.h"
#include "platform/gfx.h"
#include "render/drawview.h"
#include "render/trackball.h"
#include "render/viewrec.h"

namespace {

const int kW = 730, kH = 772;


STL_OBJ* ThePart() {
    static STL_OBJ* part = BenchSpherePart(500, 1000);
    return part;
}

void BM_PickAndSelect(benchmark::State& st) {
    static VIEW_DATA* vd = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        gfx_prefposition(0, kW - 1, 1024 - kH, 1023);
        if (gfx_winopen("bench_edit") > 0) {
            vd = AllocViewData();
            DocAppendObject(vd, &ThePart()->head);
            DocUpdateBounds(vd);
            vd->aspect = float(kW) / kH;
            const float q[4] = {0.4237f, 0.1745f, 0.3397f, 0.8224f};
            for (int i = 0; i < 4; i++) vd->rotationQuat[i] = q[i];
            build_rotmatrix(vd->rotationMatrix, vd->rotationQuat);
        }
    }
    if (!vd) {
        st.SkipWithError("no display");
        return;
    }
    gfx_postmotion(kW / 2 + 17, kH / 2 - 11);
    size_t lines = 0;
    for (auto _ : st) {
        vd->displayFlags = DF_LIGHTING | DF_BACKFACE;
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
        std::vector<TRI_OBJ_INFO> info;
        lines += TriListLines(vd, &info, nullptr).size();
    }
    st.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
}

void BM_VertexPass(benchmark::State& st) {
    STL_OBJ* part = ThePart();
    for (auto _ : st) {
        RecomputeSTLFigures(part);
        benchmark::DoNotOptimize(part->area);
    }
    st.counters["triangles"] = double(part->triangleCount());
}

void BM_ApplyRemoval(benchmark::State& st) {
    STL_OBJ* part = ThePart();
    STL_OBJ* work = NewSTLObj();
    for (auto _ : st) {
        st.PauseTiming();
        work->vertices = part->vertices;
        work->normals = part->normals;
        work->marks.assign(part->marks.size(), 0);
        work->marks[10] = work->marks[20] = MARK_REMOVED;
        st.ResumeTiming();
        ApplyRemovals(work);
        benchmark::DoNotOptimize(work->area);
    }
    st.counters["triangles"] = double(work->triangleCount());
    FreeSTLObj(work);
}

}  // namespace

BENCHMARK(BM_PickAndSelect)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_VertexPass)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ApplyRemoval)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
