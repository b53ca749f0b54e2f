// bench_platform - the graphics layer's speed on a big mesh.
//
// A closed mesh of about a million triangles (a finely divided sphere) is drawn lit and
// flat-shaded into a 730 x 772 window, the way the STL renderer draws it: per triangle
// bgnpolygon, normal, three v3f, endpolygon; then through the layer's triangle-array
// path; and, as the baseline, straight from a GL vertex buffer with the same state.
// A frame ends when the picture is finished (glFinish / gfx_finish). Picking runs the
// renderer's triangle pick: a 2 x 2 region, names in batches of 1000.
// Run under a display, e.g. DISPLAY=:91 bench_platform.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench_part.h"
#include "platform/gfx.h"

namespace {

const int kW = 730, kH = 772;

struct Mesh {
    std::vector<float> v;  // 9 floats per triangle
    std::vector<float> n;  // 3 floats per triangle (facet normal)
    int count = 0;
};

// A UV sphere of radius 1 with rings x segments quads, two triangles each, counter-
// clockwise seen from outside.
Mesh MakeSphere(int rings, int segments) {
    Mesh m;
    auto point = [&](int r, int s, float* out) {
        double th = M_PI * r / rings, ph = 2 * M_PI * s / segments;
        out[0] = (float)(std::sin(th) * std::cos(ph));
        out[1] = (float)(std::sin(th) * std::sin(ph));
        out[2] = (float)std::cos(th);
    };
    auto add = [&](const float* a, const float* b, const float* c) {
        float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float nx = u[1] * w[2] - u[2] * w[1], ny = u[2] * w[0] - u[0] * w[2],
              nz = u[0] * w[1] - u[1] * w[0];
        float l = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (l == 0) l = 1;
        m.v.insert(m.v.end(), a, a + 3);
        m.v.insert(m.v.end(), b, b + 3);
        m.v.insert(m.v.end(), c, c + 3);
        m.n.push_back(nx / l);
        m.n.push_back(ny / l);
        m.n.push_back(nz / l);
        m.count++;
    };
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < segments; s++) {
            float p00[3], p01[3], p10[3], p11[3];
            point(r, s, p00);
            point(r, s + 1, p01);
            point(r + 1, s, p10);
            point(r + 1, s + 1, p11);
            add(p00, p10, p11);
            add(p00, p11, p01);
        }
    return m;
}

const Mesh& TheMesh() {
    static Mesh m = MakeSphere(500, 1000);  // 1,000,000 triangles
    return m;
}

bool OpenWindow() {
    static int state = 0;
    if (state == 0) {
        gfx_prefposition(0, kW - 1, 1024 - kH, 1023);
        state = gfx_winopen("bench") > 0 ? 1 : -1;
    }
    return state == 1;
}

// The state the scene pipeline sets for a lit, flat-shaded STL object.
void SceneSetup() {
    gfx_viewport(0, 0, kW, kH);
    gfx_mmode(GFX_MSINGLE);
    gfx_ortho2(0, kW, kH, 0);
    gfx_cpack(0x000000);
    gfx_rectfi(0, 0, kW - 1, kH - 1);
    gfx_zbuffer(1);
    gfx_zclear();
    gfx_mmode(GFX_MPROJECTION);
    gfx_perspective(400, (float)kW / kH, 0.1f, 20.0f);
    gfx_translate(0, 0, -3.2f);
    gfx_mmode(GFX_MVIEWING);
    float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    gfx_loadmatrix(id);
    float lm[] = {GFX_AMBIENT, 0, 0, 0, GFX_LOCALVIEWER, 0, GFX_ATTENUATION, 1, 0, GFX_LMNULL};
    float mat[] = {GFX_DIFFUSE, 1, 1, 1, GFX_AMBIENT, 0.5f, 0.27f, 0.1f, GFX_EMISSION, 0, 0, 0,
                   GFX_SPECULAR, 1, 1, 1, GFX_SHININESS, 0, GFX_LMNULL};
    float light[] = {GFX_POSITION, 500, 500, 500, 0, GFX_LCOLOR, 0.88f, 0.55f, 0.22f,
                     GFX_AMBIENT, 0.88f, 0.55f, 0.22f, GFX_LMNULL};
    gfx_lmdef(GFX_DEFLMODEL, 1, 0, lm);
    gfx_lmdef(GFX_DEFMATERIAL, 1, 0, mat);
    gfx_lmdef(GFX_DEFLIGHT, 1, 0, light);
    gfx_lmbind(GFX_LMODEL, 1);
    gfx_lmbind(GFX_MATERIAL, 1);
    gfx_lmbind(GFX_LIGHT1, 1);
    gfx_shademodel(GFX_FLAT);
    gfx_rot(30, 'x');
    gfx_rot(20, 'y');
}

void SceneEnd() {
    gfx_lmbind(GFX_LMODEL, 0);
    gfx_lmbind(GFX_LIGHT1, 0);
    gfx_lmbind(GFX_MATERIAL, 0);
    gfx_zbuffer(0);
    gfx_mmode(GFX_MSINGLE);
}

void BM_LayerPerTriangle(benchmark::State& st) {
    if (!OpenWindow()) {
        st.SkipWithError("no display");
        return;
    }
    const Mesh& m = TheMesh();
    for (auto _ : st) {
        SceneSetup();
        const float* v = m.v.data();
        const float* n = m.n.data();
        for (int i = 0; i < m.count; i++, v += 9, n += 3) {
            gfx_bgnpolygon();
            gfx_normal(n);
            gfx_v3f(v);
            gfx_v3f(v + 3);
            gfx_v3f(v + 6);
            gfx_endpolygon();
        }
        SceneEnd();
        gfx_finish();
    }
    st.counters["triangles"] = m.count;
}

void BM_LayerTriangleArray(benchmark::State& st) {
    if (!OpenWindow()) {
        st.SkipWithError("no display");
        return;
    }
    const Mesh& m = TheMesh();
    for (auto _ : st) {
        SceneSetup();
        gfx_trianglearray(m.count, reinterpret_cast<const float(*)[3]>(m.v.data()),
                          reinterpret_cast<const float(*)[3]>(m.n.data()), nullptr, 0, 0);
        SceneEnd();
        gfx_finish();
    }
}

// Baseline: the same picture from a vertex buffer (position and normal per vertex, the
// facet normal repeated), GL called directly in the layer's context and state.
void BM_DirectVBO(benchmark::State& st) {
    if (!OpenWindow()) {
        st.SkipWithError("no display");
        return;
    }
    const Mesh& m = TheMesh();
    std::vector<float> inter((size_t)m.count * 18);
    for (int i = 0; i < m.count; i++)
        for (int k = 0; k < 3; k++) {
            float* d = &inter[(size_t)i * 18 + k * 6];
            for (int j = 0; j < 3; j++) {
                d[j] = m.v[(size_t)i * 9 + k * 3 + j];
                d[3 + j] = m.n[(size_t)i * 3 + j];
            }
        }
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(inter.size() * sizeof(float)), inter.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (auto _ : st) {
        SceneSetup();
        BenchHandStateToGL(true);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glVertexPointer(3, GL_FLOAT, 24, (const void*)0);
        glNormalPointer(GL_FLOAT, 24, (const void*)12);
        glDrawArrays(GL_TRIANGLES, 0, m.count * 3);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        SceneEnd();
        glFinish();
    }
    glDeleteBuffers(1, &vbo);
}

// The renderer's triangle pick: save M, picksize 2 x 2, batches of 1000 names, each
// triangle under its name in the batch as polf(3, ...), hit records read after endpick.
void PickRun(bool arrayPath, int* hitsOut) {
    const Mesh& m = TheMesh();
    int ox, oy;
    gfx_getorigin(&ox, &oy);
    int mx = ox + kW / 2 + 7, my = oy + kH / 2 + 3;
    gfx_viewport(0, 0, kW, kH);
    gfx_mmode(GFX_MSINGLE);
    gfx_perspective(400, (float)kW / kH, 0.1f, 20.0f);
    gfx_translate(0, 0, -3.2f);
    gfx_rot(30, 'x');
    gfx_rot(20, 'y');
    float M[4][4];
    gfx_getmatrix(M);
    gfx_picksize(2, 2);
    static short buffer[2000];
    int hits = 0;
    for (int start = 0; start < m.count; start += 1000) {
        int n = m.count - start < 1000 ? m.count - start : 1000;
        gfx_initnames();
        gfx_setvaluator(GFX_MOUSEX, mx, 0, 10000);
        gfx_setvaluator(GFX_MOUSEY, my, 0, 10000);
        gfx_pick(buffer, 2000);
        gfx_loadmatrix(M);
        const float(*v)[3] = reinterpret_cast<const float(*)[3]>(&m.v[(size_t)start * 9]);
        if (arrayPath) {
            gfx_trianglearray(n, v, nullptr, nullptr, 0, 0);
        } else {
            for (int j = 0; j < n; j++) {
                gfx_loadname((short)j);
                gfx_polf(3, v + 3 * j);
            }
        }
        long h = gfx_endpick(buffer);
        hits += (int)(h < 0 ? -h : h);
    }
    gfx_loadmatrix(M);
    *hitsOut = hits;
}

void BM_PickPerTriangle(benchmark::State& st) {
    if (!OpenWindow()) {
        st.SkipWithError("no display");
        return;
    }
    int hits = 0;
    for (auto _ : st) PickRun(false, &hits);
    st.counters["hits"] = hits;
}

void BM_PickTriangleArray(benchmark::State& st) {
    if (!OpenWindow()) {
        st.SkipWithError("no display");
        return;
    }
    int hits = 0;
    for (auto _ : st) PickRun(true, &hits);
    st.counters["hits"] = hits;
}

}  // namespace

BENCHMARK(BM_DirectVBO)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LayerPerTriangle)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LayerTriangleArray)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PickPerTriangle)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PickTriangleArray)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
