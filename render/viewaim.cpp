// viewaim.cpp - aiming the view at a place of the scene.
#include "render/viewaim.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx.h"
#include "render/drawview.h"
#include "render/trackball.h"

static bool Finite3(const float v[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

static void Centre(const VIEW_DATA* vd, float c[3]) {
    const EXTENTS& b = vd->bounds;
    c[0] = b.xmin + (b.xmax - b.xmin) * 0.5f;
    c[1] = b.ymin + (b.ymax - b.ymin) * 0.5f;
    c[2] = b.zmin + (b.zmax - b.zmin) * 0.5f;
}

// Row vector times the 3 x 3 part of m.
static void RowTimes(const float v[3], const float m[4][4], float out[3]) {
    float r[3];
    for (int j = 0; j < 3; j++) r[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j];
    vcopy(r, out);
}

void ViewEyePoint(const VIEW_DATA* vd, const float p[3], float out[3]) {
    // TransformMatrix1 and ZoomAndPan: s * R (p - c) + t + pan (the centre's two
    // translations cancel).
    float c[3], d[3];
    Centre(vd, c);
    vsub(p, c, d);
    RowTimes(d, vd->rotationMatrix, d);
    for (int i = 0; i < 3; i++) out[i] = d[i] * vd->viewTransform.scale[i] + vd->viewTransform.translation[i] + vd->pan[i];
}

// The quaternion whose matrix takes the unit row vector from to +z by the smallest turn.
static void TurnToViewer(const float from[3], float q[4]) {
    const float z[3] = {0, 0, 1};
    const float cosine = std::max(-1.0f, std::min(1.0f, vdot(from, z)));
    float axis[3];
    // build_rotmatrix's row vectors turn by -phi about the quaternion's axis: the axis
    // z x from, turned by -phi, is from x z turned by phi.
    vcross(z, from, axis);
    if (vlength(axis) < 1e-6f) {
        if (cosine > 0.0f) {
            q[0] = q[1] = q[2] = 0.0f;
            q[3] = 1.0f;
            return;
        }
        vset(axis, 1, 0, 0);  // facing away: half a turn about x
    }
    axis_to_quat(axis, std::acos(cosine), q);
}

void AimView(VIEW_DATA* vd, const float point[3], const float toViewer[3], float radius) {
    if (!vd || !point || !Finite3(point)) return;
    if (toViewer && Finite3(toViewer) && vlength(toViewer) > 0.0f) {
        float d[3];
        vcopy(toViewer, d);
        vnormal(d);
        RowTimes(d, vd->rotationMatrix, d);  // where it points in the view as it stands
        vnormal(d);
        float turn[4];
        TurnToViewer(d, turn);
        add_quats(turn, vd->rotationQuat, vd->rotationQuat);
        build_rotmatrix(vd->rotationMatrix, vd->rotationQuat);
    }
    for (int i = 0; i < 2; i++) vd->pan[i] = 0.0f;
    float eye[3];
    ViewEyePoint(vd, point, eye);
    vd->pan[0] = -eye[0];
    vd->pan[1] = -eye[1];

    const float half = ViewVolumeRadius(vd) * 0.75f;  // the parallel projection's half width
    float magnify = radius > 0.0f && std::isfinite(radius) ? half / (3.0f * radius) : VIEW_AIM_MAX_ZOOM;
    magnify = std::max(1.0f, std::min(VIEW_AIM_MAX_ZOOM, magnify));
    float s = std::max(std::fabs(vd->viewTransform.scale[0]), std::fabs(vd->viewTransform.scale[1]));
    if (!(s > 0.0f) || !std::isfinite(s)) s = 1.0f;
    vd->zoom[0] = vd->zoom[1] = magnify / s;
}

void ObjectSceneMatrix(VIEW_DATA* vd, OBJ_HEADER* obj, float m[4][4]) {
    static const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The pipeline's own calls on the layer's matrix stack, so that the pivot rules stay
    // in one place.
    const int mode = gfx_getmmode();
    gfx_mmode(GFX_MSINGLE);
    gfx_pushmatrix();
    gfx_loadmatrix(identity);
    TransformMatrix(&vd->sceneTransform, &vd->bounds, vd);
    TransformMatrix(&obj->transform, &obj->extents, vd);
    gfx_getmatrix(m);
    gfx_popmatrix();
    gfx_mmode(mode);
}

void ScenePoint(const float m[4][4], const float p[3], float out[3]) {
    float r[3];
    for (int j = 0; j < 3; j++) r[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
    vcopy(r, out);
}

void SceneDirection(const float m[4][4], const float d[3], float out[3]) { RowTimes(d, m, out); }
