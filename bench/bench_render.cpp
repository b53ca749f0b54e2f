// bench_render - the 3D view's speed on a part of a million triangles.
//
// A finely divided sphere (1,000,000 triangles) is one STL object of a view in a
// 730 x 772 window (the view window's size on a 1280 x 1024 screen), flat-shaded with
// back-face culling as the "Flat shade" box sets it. Benchmarks:
//   BM_BaselineVBO        the same picture from a GL vertex buffer: DrawView's
//                         matrices, light and culling, background cleared, GL called
//                         directly (the bar the full redraw is held to: 1.3 x);
//   BM_DrawViewFlat       a full redraw through DrawView (clear, axes, the object);
//   BM_BaselineEdgesIBO   the outline picture's bar: the part's unique edges (the mesh
//                         module's join) from a GL vertex buffer and index buffer,
//                         DrawView's matrices, GL called directly;
//   BM_DrawViewOutlines   a full redraw in outline mode once the background join has
//                         filled the edge buffers (goal: at most 1.15 x the bar);
//   BM_DrawViewDragging   a frame while the view is dragged (bounding boxes only);
//   BM_TrianglePick       a control + right click on the part (goal: under 100 ms).
// A frame ends when the picture is finished (gfx_finish / glFinish). The CPU column is
// the whole process's (the software rasteriser's threads included): on a shared machine
// it compares the work of two benchmarks better than the wall time does.
// Run under a display: DISPLAY=:93 bench_render (KELMO_BENCH_5M=1 for 5 million).

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/bench_part.h"
#include "bench/bench_view.h"
#include "mesh/mesh.h"
#include "render/drawview.h"
#include "render/stledges.h"
#include "platform/gfx.h"
#include "render/trackball.h"
#include "render/viewcolor.h"
#include "render/viewrec.h"

namespace {

const int kW = 730, kH = 772;

// Latitude-longitude sphere of radius 10 with bands x sectors quads of two triangles,
// counter-clockwise from outside, facet normals.

struct Scene {
    VIEW_DATA* vd = nullptr;
    STL_OBJ* part = nullptr;
    bool ok = false;
};

Scene& TheScene() {
    static Scene s;
    static bool tried = false;
    if (tried) return s;
    tried = true;
    gfx_prefposition(0, kW - 1, 1024 - kH, 1023);
    if (gfx_winopen("bench_render") <= 0) return s;
    s.vd = AllocViewData();
    // KELMO_BENCH_5M=1: a part of 5,000,000 triangles instead.
    const char* big = getenv("KELMO_BENCH_5M");
    s.part = big && *big == '1' ? BenchSpherePart(1000, 2500) : BenchSpherePart(500, 1000);
    DocAppendObject(s.vd, &s.part->head);
    DocUpdateBounds(s.vd);
    s.vd->aspect = float(kW) / kH;
    s.vd->lightPosition[0] = s.vd->lightPosition[1] = s.vd->lightPosition[2] = 0.5f;
    // A three-quarter view, as after a drag.
    const float q[4] = {0.4237f, 0.1745f, 0.3397f, 0.8224f};
    for (int i = 0; i < 4; i++) s.vd->rotationQuat[i] = q[i];
    build_rotmatrix(s.vd->rotationMatrix, s.vd->rotationQuat);
    s.ok = true;
    return s;
}


void Frame(VIEW_DATA* vd, uint32_t flags, benchmark::State& st) {
    for (auto _ : st) {
        vd->displayFlags = flags;
        BenchClearWindow(kW, kH);
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
        gfx_finish();
    }
    st.counters["triangles"] = double(TheScene().part->triangleCount());
}

#define NEED_SCENE(st)                          \
    Scene& sc = TheScene();                     \
    if (!sc.ok) {                               \
        (st).SkipWithError("no display");       \
        return;                                 \
    }

void BM_BaselineVBO(benchmark::State& st) {
    NEED_SCENE(st);
    VIEW_DATA* vd = sc.vd;
    const STL_OBJ* o = sc.part;
    const size_t n = size_t(o->triangleCount());
    std::vector<float> inter(n * 18);
    for (size_t i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) {
            float* d = &inter[i * 18 + size_t(k) * 6];
            const VERTEX& v = o->vertices[i * 3 + size_t(k)];
            const NORMAL& nm = o->normals[i];
            d[0] = v.x, d[1] = v.y, d[2] = v.z, d[3] = nm.x, d[4] = nm.y, d[5] = nm.z;
        }
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(inter.size() * sizeof(float)), inter.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    vd->displayFlags = DF_LIGHTING | DF_BACKFACE;
    for (auto _ : st) {
        BenchClearWindow(kW, kH);
        // DrawView's state: z-buffer and culling, projection, view and object matrices,
        // the light bound in eye coordinates, the object's colour.
        SetZBufOn(vd);
        gfx_zclear();
        BenchViewMatrices(vd, &o->head, true);
        gfx_shademodel(GFX_FLAT);
        SetViewColor(2, 0);
        BenchHandStateToGL(true);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glVertexPointer(3, GL_FLOAT, 24, nullptr);
        glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(n * 3));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        Unbindlight(VIEW_LIGHT);
        SetZBufOff(vd);
        gfx_mmode(GFX_MSINGLE);
        glFinish();
    }
    glDeleteBuffers(1, &vbo);
}

void BM_DrawViewFlat(benchmark::State& st) {
    NEED_SCENE(st);
    Frame(sc.vd, DF_LIGHTING | DF_BACKFACE, st);
}

void BM_BaselineEdgesIBO(benchmark::State& st) {
    NEED_SCENE(st);
    VIEW_DATA* vd = sc.vd;
    const STL_OBJ* o = sc.part;
    MESH_JOIN* join = NewMeshJoinOfObject(o, nullptr);
    if (!join) {
        st.SkipWithError("join failed");
        return;
    }
    GLuint buf[2] = {0, 0};
    glGenBuffers(2, buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(join->points.size() * sizeof(VERTEX)), join->points.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buf[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(join->edgeEnds.size() * sizeof(uint32_t)),
                 join->edgeEnds.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const GLsizei indices = GLsizei(join->edgeEnds.size());
    FreeMeshJoin(join);
    for (auto _ : st) {
        BenchClearWindow(kW, kH);
        BenchViewMatrices(vd, &o->head);
        SetViewColor(2, 0);
        BenchHandStateToGL(false);
        glDisableClientState(GL_NORMAL_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, buf[0]);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buf[1]);
        glDrawElements(GL_LINES, indices, GL_UNSIGNED_INT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableClientState(GL_NORMAL_ARRAY);
        gfx_mmode(GFX_MSINGLE);
        glFinish();
    }
    st.counters["edges"] = double(indices / 2);
    glDeleteBuffers(2, buf);
}

void BM_DrawViewOutlines(benchmark::State& st) {
    NEED_SCENE(st);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (STLOutlineEdgesState(sc.part, 1, 1) != STL_EDGES_READY) {
        if (std::chrono::steady_clock::now() > end) {
            st.SkipWithError("edge buffers not built");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Frame(sc.vd, DF_VECTORS, st);
}

void BM_DrawViewDragging(benchmark::State& st) {
    NEED_SCENE(st);
    Frame(sc.vd, DF_LIGHTING | DF_BACKFACE | DF_EXTENTS, st);
}

// Control + right click at a point of the part a little off the window's centre.
void BM_TrianglePick(benchmark::State& st) {
    NEED_SCENE(st);
    VIEW_DATA* vd = sc.vd;
    gfx_postmotion(kW / 2 + 17, kH / 2 - 11);
    int picked = 0;
    for (auto _ : st) {
        vd->displayFlags = DF_LIGHTING | DF_BACKFACE;
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
        picked += (vd->displayFlags & DF_HIT_TRIANGLE) ? 1 : 0;
    }
    st.counters["picked"] = benchmark::Counter(picked, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_BaselineVBO)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_DrawViewFlat)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_BaselineEdgesIBO)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_DrawViewOutlines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_DrawViewDragging)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_TrianglePick)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);

BENCHMARK_MAIN();
