// bench_view.h - DrawView's matrices for the benchmarks whose baselines draw with GL
// directly in the view's own state.
#pragma once

#include "platform/gfx.h"
#include "render/drawview.h"
#include "render/viewcolor.h"
#include "render/viewrec.h"

// Projection, view, scene and object transforms of obj as DrawView sets them; with
// bindLight the view's light is bound in eye coordinates on the way, as flat shading does.
inline void BenchViewMatrices(VIEW_DATA* vd, const OBJ_HEADER* obj, bool bindLight = false) {
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    gfx_mmode(GFX_MPROJECTION);
    gfx_loadmatrix(id);
    SetupViewVolume(vd, VIEW_DRAW_DISPLAY);
    gfx_scale(vd->zoom[0], vd->zoom[1], vd->zoom[2]);
    gfx_translate(vd->pan[0], vd->pan[1], vd->pan[2]);
    TransCenterOfExtents(vd, -1);
    gfx_mmode(GFX_MVIEWING);
    gfx_loadmatrix(id);
    if (bindLight) Bindlight(VIEW_LIGHT, 0.5f, 0.5f, 0.5f, vd->lightAmbient, vd->lightIntensity, 2, 0);
    TransformMatrix1(vd);
    TransformMatrix(&vd->sceneTransform, &vd->bounds, vd);
    TransformMatrix(&obj->transform, &obj->extents, vd);
}
