// bench_layers - the 3D view's speed on a big sliced part.
//
// The part is an SLC file of 2,000 layers of 200 closed contours each (made by
// `kelmo_samplegen --layers FILE`; scripts/bench.sh does it), named by $KELMO_BENCH_SLC
// (default /tmp/kelmo-bench/layers2000.slc). It is one object of a view in a 730 x 772
// window, seen from three-quarters. Benchmarks:
//   BM_LayersBaselineVBO  the same contours as line strips from one GL vertex buffer
//                         (glMultiDrawArrays) in DrawView's matrices, GL called
//                         directly: the bar the full redraw is held to (1.3 x);
//   BM_LayersDrawView     a full redraw through DrawView (clear, axes, the contours);
//   BM_LayersDrawViewHalf the same with the visible range narrowed to half the layers;
//   BM_LayersDragging     a frame while the view is dragged (fast mode: the box);
//   BM_LayersReadFile     reading the file into memory (the bar of loading);
//   BM_LayersLoad         LoadSLCObj of the file.
// A frame ends when the picture is finished (gfx_finish / glFinish).
// Run under a display: DISPLAY=:93 bench_layers.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_part.h"
#include "bench/bench_view.h"
#include "formats/slc.h"
#include "formats/sliced.h"
#include "platform/gfx.h"
#include "render/drawview.h"
#include "render/layerdraw.h"
#include "render/trackball.h"
#include "render/viewcolor.h"
#include "render/viewrec.h"

namespace {

const int kW = 730, kH = 772;

std::string PartPath() {
    const char* p = getenv("KELMO_BENCH_SLC");
    return p && *p ? p : "/tmp/kelmo-bench/layers2000.slc";
}

struct Scene {
    VIEW_DATA* vd = nullptr;
    SLC_OBJ* part = nullptr;
    bool ok = false;
    std::string why = "no display";
};

Scene& TheScene() {
    static Scene s;
    static bool tried = false;
    if (tried) return s;
    tried = true;
    gfx_prefposition(0, kW - 1, 1024 - kH, 1023);
    if (gfx_winopen("bench_layers") <= 0) return s;
    s.part = NewSLCObj();
    if (LoadSLCObj(PartPath().c_str(), s.part, nullptr, nullptr) != 0) {
        s.why = "cannot load " + PartPath() + " (make it with kelmo_samplegen --layers FILE)";
        return s;
    }
    ResetSlicedMarks(&s.part->head);
    SetSlicedColors(&s.part->head, 2);
    InstallLayerDrawHooks();
    s.vd = AllocViewData();
    DocAppendObject(s.vd, &s.part->head);
    DocUpdateBounds(s.vd);
    DocUpdateLayerBounds(s.vd);
    s.vd->aspect = float(kW) / kH;
    const float q[4] = {0.4237f, 0.1745f, 0.3397f, 0.8224f};
    for (int i = 0; i < 4; i++) s.vd->rotationQuat[i] = q[i];
    build_rotmatrix(s.vd->rotationMatrix, s.vd->rotationQuat);
    s.ok = true;
    return s;
}


#define NEED_SCENE(st)                          \
    Scene& sc = TheScene();                     \
    if (!sc.ok) {                               \
        (st).SkipWithError(sc.why.c_str());     \
        return;                                 \
    }

void Frame(Scene& sc, uint32_t flags, benchmark::State& st) {
    VIEW_DATA* vd = sc.vd;
    for (auto _ : st) {
        vd->displayFlags = flags;
        BenchClearWindow(kW, kH);
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
        gfx_finish();
    }
    long points = 0;
    for (const SLC_ENTRY& e : sc.part->entries) points += e.vertexCount;
    st.counters["contours"] = double(sc.part->entries.size() - 1);
    st.counters["points"] = double(points);
}

void BM_LayersBaselineVBO(benchmark::State& st) {
    NEED_SCENE(st);
    VIEW_DATA* vd = sc.vd;
    const SLC_OBJ* o = sc.part;
    std::vector<float> pts;
    std::vector<GLint> first;
    std::vector<GLsizei> count;
    for (const SLC_ENTRY& e : o->entries) {
        if (e.boundaryCount == -1) continue;
        first.push_back(GLint(pts.size() / 3));
        for (int k = 0; k < e.vertexCount; k++) pts.insert(pts.end(), {e.vertices[2 * k], e.vertices[2 * k + 1], e.z});
        count.push_back(GLsizei(pts.size() / 3) - first.back());
    }
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pts.size() * sizeof(float)), pts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    vd->displayFlags = DF_VECTORS;
    for (auto _ : st) {
        BenchClearWindow(kW, kH);
        SetZBufOn(vd);
        gfx_zclear();
        BenchViewMatrices(vd, &o->head);
        SetViewColor(2, 0);
        BenchHandStateToGL(false);
        glDisableClientState(GL_NORMAL_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glMultiDrawArrays(GL_LINE_STRIP, first.data(), count.data(), GLsizei(first.size()));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableClientState(GL_NORMAL_ARRAY);
        SetZBufOff(vd);
        gfx_mmode(GFX_MSINGLE);
        glFinish();
    }
    glDeleteBuffers(1, &vbo);
}

void BM_LayersDrawView(benchmark::State& st) {
    NEED_SCENE(st);
    DocUpdateLayerBounds(sc.vd);
    Frame(sc, DF_VECTORS, st);
}

void BM_LayersDrawViewHalf(benchmark::State& st) {
    NEED_SCENE(st);
    DocUpdateLayerBounds(sc.vd);
    sc.vd->layerZMax = sc.vd->layerZMin + (sc.vd->layerZMax - sc.vd->layerZMin) / 2;
    Frame(sc, DF_VECTORS, st);
    DocUpdateLayerBounds(sc.vd);
}

void BM_LayersDragging(benchmark::State& st) {
    NEED_SCENE(st);
    Frame(sc, DF_VECTORS | DF_EXTENTS, st);
}

void BM_LayersReadFile(benchmark::State& st) {
    const std::string path = PartPath();
    for (auto _ : st) {
        std::vector<uint8_t> image;
        if (ReadFileImage(path.c_str(), &image) != 0) {
            st.SkipWithError("cannot read the part");
            return;
        }
        benchmark::DoNotOptimize(image.data());
    }
}

void BM_LayersLoad(benchmark::State& st) {
    const std::string path = PartPath();
    for (auto _ : st) {
        SLC_OBJ* o = NewSLCObj();
        if (LoadSLCObj(path.c_str(), o, nullptr, nullptr) != 0) {
            FreeSLCObj(o);
            st.SkipWithError("cannot load the part");
            return;
        }
        FreeSLCObj(o);
    }
}

}  // namespace

BENCHMARK(BM_LayersBaselineVBO)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_LayersDrawView)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_LayersDrawViewHalf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_LayersDragging)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_LayersReadFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_LayersLoad)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);

BENCHMARK_MAIN();
