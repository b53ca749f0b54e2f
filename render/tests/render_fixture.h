// Shared set-up of the drawing tests: a 400 x 400 program window, a scene record,
// box-shaped STL objects, pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/machine.h"
#include "platform/gfx.h"
#include "render/viewrec.h"

constexpr int kWin = 400;

// A closed box of 12 triangles with outward facet normals. Triangles 0 and 1 are the
// top face (z = z1): 0 = (x0,y0)(x1,y0)(x1,y1), 1 = (x0,y0)(x1,y1)(x0,y1); 2 and 3 the
// bottom face; then the sides.
inline void AppendBox(STL_OBJ* o, float x0, float y0, float z0, float x1, float y1, float z1) {
    auto tri = [&](VERTEX a, VERTEX b, VERTEX c, NORMAL n) {
        o->vertices.push_back(a);
        o->vertices.push_back(b);
        o->vertices.push_back(c);
        o->normals.push_back(n);
        o->marks.push_back(0);
    };
    tri({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {0, 0, 1});
    tri({x0, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
    tri({x0, y0, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1});
    tri({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {0, 0, -1});
    tri({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {0, -1, 0});
    tri({x0, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
    tri({x0, y1, z0}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0});
    tri({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {0, 1, 0});
    tri({x0, y0, z0}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0});
    tri({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {-1, 0, 0});
    tri({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {1, 0, 0});
    tri({x1, y0, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
}

// Extents (and loading extents) from the vertices.
inline void FinishObject(STL_OBJ* o, int color) {
    ResetExtents(&o->head.extents);
    for (const VERTEX& v : o->vertices) WidenExtents(&o->head.extents, v.x, v.y, v.z);
    o->head.initialExtents = o->head.extents;
    o->color = color;
}

inline STL_OBJ* NewBox(float x0, float y0, float z0, float x1, float y1, float z1, int color) {
    STL_OBJ* o = NewSTLObj();
    AppendBox(o, x0, y0, z0, x1, y1, z1);
    FinishObject(o, color);
    return o;
}

class RenderWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        gfx_prefposition(0, kWin - 1, 0, kWin - 1);
        opened = gfx_winopen("render test") > 0;
    }
    static void TearDownTestSuite() {
        if (opened) gfx_winclose();
        opened = false;
    }
    void SetUp() override {
        ASSERT_TRUE(opened) << "no display: these tests need an X server ($DISPLAY)";
        vd = AllocViewData();
        ASSERT_NE(vd, nullptr);
        vd->lightPosition[0] = vd->lightPosition[1] = vd->lightPosition[2] = 0.5f;
        vd->aspect = 1.0f;
        viewConfig.vatDisplay = 0;
        Clear();
    }
    void TearDown() override { ReleaseViewData(vd); }

    static void Clear() {
        gfx_frontbuffer(1);
        gfx_backbuffer(0);
        gfx_viewport(0, 0, kWin, kWin);
        gfx_mmode(GFX_MSINGLE);
        gfx_ortho2(0, kWin, kWin, 0);
        gfx_RGBcolor(0, 0, 0);
        gfx_rectfi(0, 0, kWin - 1, kWin - 1);
    }
    void Add(STL_OBJ* o) {
        ASSERT_EQ(DocAppendObject(vd, &o->head), 0);
        DocUpdateBounds(vd);
    }

    // Pixel (x, y) of the window, top-down, as 0x00BBGGRR.
    static uint32_t Pixel(int x, int y) {
        gfx_finish();
        uint32_t p = 0;
        gfx_lrectread(x, y, x, y, &p);
        return p & 0xFFFFFF;
    }
    // Window pixel of a model point seen from the default camera (top view, scene
    // bounds b): orthographic, 0.75 x 1.1 x the largest side across each half.
    static void ToPixel(const EXTENTS& b, float x, float y, int* px, int* py) {
        float range = std::max(b.xmax - b.xmin, std::max(b.ymax - b.ymin, b.zmax - b.zmin));
        float half = range * 1.1f * 0.75f;
        float cx = (b.xmin + b.xmax) / 2, cy = (b.ymin + b.ymax) / 2;
        *px = int((x - cx + half) / (2 * half) * kWin);
        *py = int((cy - y + half) / (2 * half) * kWin);
    }

    static inline bool opened = false;
    VIEW_DATA* vd = nullptr;
};
