// gfx_finelines.cpp - short segments of the bulk outline paths, drawn as their pixels.
//
// A software rasteriser spends about 250 ns of one core setting up a line, twice what a
// triangle or a point costs, and a mesh of millions of triangles seen whole has its
// edges a few pixels long at most: drawing each as a line is most of the frame. So,
// where the layer draws plain lines in bulk (mesh outlines and retained line buffers,
// one pixel wide, no line style, not picking), a fine segment is not handed to GL: the
// pixels it crosses are found here and drawn once each, as GL_POINTS at the pixels'
// centres, at the depth of the nearest of the segment points that fell in them.
//
// Fine: both ends inside the clip volume (w > 0 and -w <= x, y, z <= w) and, in window
// coordinates, less than kFineSpan pixels apart along both axes. Its pixels: those of
// the points a + (b - a) i / k, i = 0 .. k, k the span rounded up, taken from its lower
// end (gfx_lowerpoint) with b itself last; one pixel per column or row, as a line, and
// both end pixels. The rule looks at the segment's own two points only, projected in
// double by the current composite matrix and viewport, so a segment gives the same
// pixels in whichever path, order or company it is drawn, and a still picture drawn
// again is the same to the pixel. Against OpenGL's own line rules the pixels differ by
// at most one at the ends and where the segment passes near a pixel corner.
#include "platform/gfx_internal.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

using namespace gfxi;

namespace {
int fineMode = -1;       // gfx_finelines: -1 where GL is a software rasteriser, 0 off, 1 on
int softwareRaster = 0;  // what the context said it is
}  // namespace

void gfx_finelines(int mode) { fineMode = mode < 0 ? -1 : mode > 0 ? 1 : 0; }

void gfxi::FineLinesContextOpened() {
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    softwareRaster = r && (strstr(r, "llvmpipe") || strstr(r, "softpipe") || strstr(r, "Software Rasterizer") ||
                           strstr(r, "swrast"));
}

int gfx_getfinelines() { return D.glReady && (fineMode < 0 ? softwareRaster : fineMode); }

bool gfxi::FineLinesOn() { return gfx_getfinelines() && !gfxPicking() && D.curStyle == 0 && D.lwidth == 1; }

FineView gfxi::CurrentFineView() {
    FineView v;
    const GfxMat& c = gfxCurrentComposite();
    for (int i = 0; i < 16; i++) v.m[i] = double(c.m[i]);
    const GfxWindowGeom& g = gfxGeom();
    v.x0 = D.vx;
    v.y0 = g.h - D.vy - D.vh;  // GL counts rows from the bottom of the window
    v.w = D.vw;
    v.h = D.vh;
    // The pixels that can be lit: the viewport's within the window.
    v.px0 = std::max(0, D.vx);
    v.py0 = std::max(0, int(v.y0));
    v.px1 = std::min(g.w, D.vx + D.vw);
    v.py1 = std::min(g.h, int(v.y0) + D.vh);
    return v;
}

bool FineView::operator==(const FineView& o) const {
    return memcmp(m, o.m, sizeof m) == 0 && x0 == o.x0 && y0 == o.y0 && w == o.w && h == o.h && px0 == o.px0 &&
           py0 == o.py0 && px1 == o.px1 && py1 == o.py1;
}

bool gfxi::FineProject(const FineView& v, const float* p, float* out) {
    const double x = p[0], y = p[1], z = p[2];
    const double cx = x * v.m[0] + y * v.m[4] + z * v.m[8] + v.m[12];
    const double cy = x * v.m[1] + y * v.m[5] + z * v.m[9] + v.m[13];
    const double cz = x * v.m[2] + y * v.m[6] + z * v.m[10] + v.m[14];
    const double cw = x * v.m[3] + y * v.m[7] + z * v.m[11] + v.m[15];
    // NaN fails every test here, so such a point is never inside.
    if (!(cw > 0) || !(std::fabs(cx) <= cw) || !(std::fabs(cy) <= cw) || !(std::fabs(cz) <= cw)) return false;
    const double inv = 1 / cw;
    out[0] = float(v.x0 + (cx * inv + 1) * 0.5 * v.w);
    out[1] = float(v.y0 + (cy * inv + 1) * 0.5 * v.h);
    out[2] = float(cz * inv);
    return true;
}

// [SECTION] The pixels of fine segments
// A depth in [-1, 1] as an unsigned number in the same order (kUnlit above them all).
static inline uint32_t DepthKey(float z) {
    uint32_t u;
    memcpy(&u, &z, sizeof u);
    return (u & 0x80000000u) ? ~u : u | 0x80000000u;
}
static inline float DepthOfKey(uint32_t k) {
    const uint32_t u = (k & 0x80000000u) ? k & 0x7FFFFFFFu : ~k;
    float z;
    memcpy(&z, &u, sizeof z);
    return z;
}

// floor(v) for window coordinates (well inside int's range).
static inline int Floor(float v) {
    const int i = int(v);
    return i - (v < float(i));
}

void FinePixels::Begin(const FineView& v, int parts, size_t segments) {
    view = v;
    w = std::max(0, v.px1 - v.px0);
    h = std::max(0, v.py1 - v.py0);
    const size_t n = size_t(w) * size_t(h);
    // A map of every pixel where the marks may cover a good part of the view; else a list
    // of the marks (a few small parts drawn each frame must not clear and scan the view).
    dense = segments >= n / 16;
    maps.resize(size_t(std::max(1, parts)));
    marks.resize(maps.size());
    for (std::vector<uint32_t>& m : maps) dense ? m.assign(n, kUnlit) : std::vector<uint32_t>().swap(m);
    for (std::vector<uint64_t>& m : marks) m.clear();
}

inline void FinePixels::Mark(int part, uint32_t* map, float x, float y, float z) {
    const int px = Floor(x) - view.px0, py = Floor(y) - view.py0;
    // A point on the viewport's far side, or outside the window, lights nothing.
    if (unsigned(px) >= unsigned(w) || unsigned(py) >= unsigned(h)) return;
    const size_t i = size_t(py) * size_t(w) + size_t(px);
    if (!map) {
        marks[size_t(part)].push_back(uint64_t(i) << 32 | DepthKey(z));
        return;
    }
    // The nearest point in the pixel gives its depth, as the z-buffer would keep it.
    map[i] = std::min(map[i], DepthKey(z));
}

bool FinePixels::Fine(const float* a, const float* b) {
    const float span = std::max(std::fabs(b[0] - a[0]), std::fabs(b[1] - a[1]));
    return span < kFineSpan;  // false for NaN (outside the clip volume) too
}

void FinePixels::Point(int part, const float* a) {
    Mark(part, dense ? maps[size_t(part)].data() : nullptr, a[0], a[1], a[2]);
}

void FinePixels::Between(int part, const float* a, const float* b) {
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    const int k = int(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    if (k < 2) return;
    uint32_t* map = dense ? maps[size_t(part)].data() : nullptr;
    for (int i = 1; i < k; i++) {
        const float t = float(i) / float(k);
        Mark(part, map, a[0] + dx * t, a[1] + dy * t, a[2] + dz * t);
    }
}

bool FinePixels::Segment(int part, const float* a, const float* b) {
    if (!Fine(a, b)) return false;
    Point(part, a);
    Between(part, a, b);
    Point(part, b);
    return true;
}

void FinePixels::Collect(std::vector<float>* centres) {
    centres->clear();
    // z: the glOrtho of DrawFinePixels takes -1 .. 1 to depths 1 .. -1.
    auto add = [&](size_t i, uint32_t key) {
        centres->insert(centres->end(), {float(view.px0 + int(i % size_t(w))) + 0.5f,
                                         float(view.py0 + int(i / size_t(w))) + 0.5f, -DepthOfKey(key)});
    };
    if (!dense) {
        // Pixel by pixel in the map's order, the nearest depth first in each.
        std::vector<uint64_t>& all = marks[0];
        for (size_t p = 1; p < marks.size(); p++) all.insert(all.end(), marks[p].begin(), marks[p].end());
        std::sort(all.begin(), all.end());
        for (size_t k = 0; k < all.size(); k++)
            if (k == 0 || all[k] >> 32 != all[k - 1] >> 32) add(size_t(all[k] >> 32), uint32_t(all[k]));
        return;
    }
    if (maps.empty()) return;
    const std::vector<uint32_t>& first = maps[0];
    for (size_t i = 0, n = first.size(); i < n; i++) {
        uint32_t k = first[i];
        for (size_t p = 1; p < maps.size(); p++) k = std::min(k, maps[p][i]);
        if (k != kUnlit) add(i, k);
    }
}

void gfxi::DrawFinePixels(const FineView& v, const std::vector<float>& centres) {
    if (centres.empty() || v.w <= 0 || v.h <= 0) return;
    // Window coordinates through the current viewport: x0 .. x0 + w across it.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(v.x0, v.x0 + v.w, v.y0, v.y0 + v.h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, 0, centres.data());
    glDrawArrays(GL_POINTS, 0, GLsizei(centres.size() / 3));
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// [SECTION] Splitting
int gfxi::FineParts(size_t work) { return work >= 100000 && std::thread::hardware_concurrency() > 1 ? 2 : 1; }

// Runs body(part) for parts 0 .. parts - 1, the first on this thread; returns false when
// no thread could be had (nothing ran then).
template <class F>
static bool RunParts(int parts, F&& body) {
    std::thread extra;
    if (parts > 1) {
        try {
            extra = std::thread([&body] { body(1); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    body(0);
    if (extra.joinable()) extra.join();
    return true;
}

// [lo, hi) of part p of `parts` over count items, in whole units.
static void PartRange(size_t count, int p, int parts, size_t unit, size_t* lo, size_t* hi) {
    const size_t units = count / unit;
    *lo = units * size_t(p) / size_t(parts) * unit;
    *hi = p + 1 == parts ? count : units * size_t(p + 1) / size_t(parts) * unit;
}

bool gfxi::SplitIndexedLines(const FineView& v, const float* points, size_t n, const uint32_t* idx, size_t m,
                             std::vector<uint32_t>* longIdx, FinePixels* px) {
    m &= ~size_t(1);
    longIdx->clear();
    const int parts = FineParts(m);
    px->Begin(v, parts, m / 2);
    // Each point once: its window position and depth, or NaN outside the clip volume.
    std::vector<float> at(3 * n);
    std::vector<uint32_t> second;
    return RunParts(parts, [&](int p) {
        size_t lo, hi;
        PartRange(n, p, parts, 1, &lo, &hi);
        for (size_t i = lo; i < hi; i++)
            if (!FineProject(v, points + 3 * i, &at[3 * i])) at[3 * i] = at[3 * i + 1] = NAN;
    }) && RunParts(parts, [&](int p) {
        std::vector<uint32_t>& out = p == 0 ? *longIdx : second;
        size_t lo, hi;
        PartRange(m, p, parts, 2, &lo, &hi);
        for (size_t k = lo; k < hi; k += 2)
            if (!px->Segment(p, &at[3 * size_t(idx[k])], &at[3 * size_t(idx[k + 1])])) {
                out.push_back(idx[k]);
                out.push_back(idx[k + 1]);
            }
    }) && (longIdx->insert(longIdx->end(), second.begin(), second.end()), true);
}

bool gfxi::SplitTriangleOutlines(const FineView& v, int n, const float (*tri)[3], const uint8_t* marks,
                                 uint8_t skipMask, int step, std::vector<float>* longSeg, FinePixels* px) {
    longSeg->clear();
    const size_t count = n > 0 ? (size_t(n) + size_t(step) - 1) / size_t(step) : 0;
    const int parts = FineParts(3 * count);
    px->Begin(v, parts, 3 * count);
    std::vector<float> second;
    return RunParts(parts, [&](int p) {
        std::vector<float>& out = p == 0 ? *longSeg : second;
        size_t lo, hi;
        PartRange(count, p, parts, 1, &lo, &hi);
        for (size_t c = lo; c < hi; c++) {
            const size_t i = c * size_t(step);
            if (marks && (marks[i] & skipMask)) continue;
            const float* corner[3] = {tri[3 * i], tri[3 * i + 1], tri[3 * i + 2]};
            float at[3][3];
            for (int k = 0; k < 3; k++)
                if (!FineProject(v, corner[k], at[k])) at[k][0] = at[k][1] = NAN;
            // Each corner is marked once for the fine sides it ends, not once per side.
            bool fine[3];
            for (int k = 0; k < 3; k++) {
                int a = k, b = (k + 1) % 3;
                if (gfx_lowerpoint(corner[b], corner[a])) std::swap(a, b);  // from the lower end
                fine[k] = FinePixels::Fine(at[a], at[b]);
                if (fine[k]) {
                    px->Between(p, at[a], at[b]);
                    continue;
                }
                out.insert(out.end(), corner[a], corner[a] + 3);
                out.insert(out.end(), corner[b], corner[b] + 3);
            }
            for (int k = 0; k < 3; k++)
                if (fine[k] || fine[(k + 2) % 3]) px->Point(p, at[k]);
        }
    }) && (longSeg->insert(longSeg->end(), second.begin(), second.end()), true);
}
