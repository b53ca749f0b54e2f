// bench_part.h - what the benchmarks that draw or edit a part share: a closed sphere
// mesh of 2 x bands x sectors triangles (radius 10, facet normals, colour 2), the
// clearing of the view window's area between frames, and the hand-over of the layer's
// state to GL before a baseline draws.
#pragma once

#include <cmath>
#include <initializer_list>

#include "formats/scene.h"
#include "platform/gfx.h"

inline STL_OBJ* BenchSpherePart(int bands, int sectors) {
    STL_OBJ* o = NewSTLObj();
    o->vertices.reserve(size_t(bands) * sectors * 6);
    auto at = [&](int b, int s) {
        double th = M_PI * b / bands, ph = 2 * M_PI * s / sectors;
        return VERTEX{float(10 * std::sin(th) * std::cos(ph)), float(10 * std::sin(th) * std::sin(ph)),
                      float(10 * std::cos(th))};
    };
    auto tri = [&](VERTEX a, VERTEX b, VERTEX c) {
        float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (l == 0) l = 1;
        o->vertices.insert(o->vertices.end(), {a, b, c});
        o->normals.push_back(NORMAL{n[0] / l, n[1] / l, n[2] / l});
    };
    for (int b = 0; b < bands; b++)
        for (int s = 0; s < sectors; s++) {
            tri(at(b, s), at(b + 1, s), at(b + 1, s + 1));
            tri(at(b, s), at(b + 1, s + 1), at(b, s + 1));
        }
    o->marks.assign(o->normals.size(), 0);
    ResetExtents(&o->head.extents);
    for (const VERTEX& v : o->vertices) WidenExtents(&o->head.extents, v.x, v.y, v.z);
    o->head.initialExtents = o->head.extents;
    o->color = 2;
    return o;
}

// Black over the w x h window area, in window pixels.
inline void BenchClearWindow(int w, int h) {
    gfx_viewport(0, 0, w, h);
    gfx_mmode(GFX_MSINGLE);
    gfx_ortho2(0, w, h, 0);
    gfx_cpack(0x000000);
    gfx_rectfi(0, 0, w - 1, h - 1);
}

// Hands the layer's matrices and state to GL before a baseline draws with GL directly:
// a degenerate triangle (polygon, with its normal and lighting) or segment through the
// layer, flushed.
inline void BenchHandStateToGL(bool polygon) {
    const float z[3] = {0, 0, 0};
    if (polygon) {
        gfx_bgnpolygon();
        gfx_v3f(z);
        gfx_v3f(z);
        gfx_v3f(z);
        gfx_endpolygon();
    } else {
        gfx_bgnline();
        gfx_v3f(z);
        gfx_v3f(z);
        gfx_endline();
    }
    gfx_gflush();
}
