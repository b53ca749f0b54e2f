// drawview.cpp - the scene pipeline: view volume, view and object transformations,
// z-buffer, and the per-object drawing of the display and pick modes.
#include "render/drawview.h"

#include <algorithm>
#include <cmath>

#include "base/machine.h"
#include "platform/gfx.h"
#include "render/layerdraw.h"
#include "render/overlays.h"
#include "render/refgeom.h"
#include "formats/sliced.h"
#include "render/coarse.h"
#include "render/stldraw.h"
#include "render/viewcolor.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// [SECTION] Matrices
static const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

void TransCenterOfExtents(VIEW_DATA* vd, int sign) {
    const EXTENTS& b = vd->bounds;
    float s = sign < 0 ? -1.0f : 1.0f;
    gfx_translate(s * (b.xmin + (b.xmax - b.xmin) * 0.5f), s * (b.ymin + (b.ymax - b.ymin) * 0.5f),
                  s * (b.zmin + (b.zmax - b.zmin) * 0.5f));
}

float ViewVolumeRadius(const VIEW_DATA* vd) {
    float r = float(double(GetExtentsRange(&vd->bounds)) * 1.1);
    // A scene without extent (one point, or one flat contour seen edge-on in every
    // axis) still gets a view volume one unit across.
    if (!(r > 0.0f) || !std::isfinite(r)) r = 1.0f;
    return r;
}

// Rows at the top of the viewport of the pass under way that a window laid over the
// view hides (the menu bar), and the viewport's height; 0 outside a pass.
static int coveredTop = 0, viewportHeight = 0;

// Squeezes the picture into the viewport below the covered rows: x and y scaled alike
// by the uncovered share, then moved down by half the cover, applied after the
// projection (clip coordinates), so perspective and orthographic views alike keep
// their axes and letters in sight.
static void KeepBelowCover() {
    if (coveredTop <= 0 || viewportHeight <= coveredTop) return;
    const float t = float(coveredTop) / float(viewportHeight), k = 1.0f - t;
    float m[4][4];
    gfx_getmatrix(m);
    for (int i = 0; i < 4; i++) {
        m[i][0] *= k;
        m[i][1] = k * m[i][1] - t * m[i][3];
    }
    gfx_loadmatrix(m);
}

void SetupViewVolume(VIEW_DATA* vd, int mode) {
    const float radius = ViewVolumeRadius(vd);
    vd->farPlane = 15.0f * radius;
    if (vd->projection == 0) {
        if (mode == VIEW_DRAW_DISPLAY) gfx_mmode(GFX_MPROJECTION);
        float nearPlane = vd->nearPlane > 0.0f ? vd->nearPlane : 0.1f;
        float farPlane = vd->farPlane > nearPlane ? vd->farPlane : 2.0f * nearPlane;
        float aspect = vd->aspect > 0.0f ? vd->aspect : 1.0f;
        gfx_perspective(int(vd->fieldOfView * 10.0f), aspect, nearPlane, farPlane);
        KeepBelowCover();
        double fov = double(vd->fieldOfView) * M_PI / 180.0;
        gfx_translate(0.0f, 0.0f, float(-1.5 * (radius / 2.0) / std::tan(fov / 2.0)));
    } else if (vd->projection == 1) {
        if (mode == VIEW_DRAW_DISPLAY) gfx_mmode(GFX_MPROJECTION);
        float half = radius * 0.75f;
        float depth = vd->farPlane > 64000.0f ? vd->farPlane : 64000.0f;
        gfx_ortho(-half, half, -half, half, -depth, depth);
        KeepBelowCover();
        gfx_translate(0.0f, 0.0f, -vd->nearPlane - half);
    }
}

void TransformMatrix1(VIEW_DATA* vd) {
    const TRANSFORM& t = vd->viewTransform;
    gfx_translate(t.translation[0], t.translation[1], t.translation[2]);
    TransCenterOfExtents(vd, 1);
    gfx_scale(t.scale[0], t.scale[1], t.scale[2]);
    gfx_multmatrix(vd->rotationMatrix);
    TransCenterOfExtents(vd, -1);
}

void TransformMatrix(const TRANSFORM* t, const EXTENTS*, VIEW_DATA* vd) {
    float pivot[3];
    const bool atCentre = vd->pivotAtCentre != 0;  // the document's pivot rule
    for (int i = 0; i < 3; i++) pivot[i] = atCentre ? t->centre[i] : t->centre[i] - t->translation[i];
    gfx_translate(t->translation[0], t->translation[1], t->translation[2]);
    gfx_translate(pivot[0], pivot[1], pivot[2]);
    gfx_scale(t->scale[0], t->scale[1], t->scale[2]);
    gfx_rot(t->rotation[2], 'z');
    gfx_rot(t->rotation[1], 'y');
    gfx_rot(t->rotation[0], 'x');
    gfx_translate(-pivot[0], -pivot[1], -pivot[2]);
}

// [SECTION] Z-buffer
void SetZBufOn(VIEW_DATA* vd) {
    gfx_backface((vd->displayFlags & DF_BACKFACE) ? 1 : 0);
    if (gfx_getzbuffer()) return;
    long zmin, zmax;
    if (gfx_getgconfig(GFX_GC_ZSIZE) > 0) {
        zmin = gfx_getgconfig(GFX_GC_ZMIN);
        zmax = gfx_getgconfig(GFX_GC_ZMAX);
    } else {
        zmin = gfx_getgdesc(GFX_GD_ZMIN);
        zmax = gfx_getgdesc(GFX_GD_ZMAX);
    }
    if (zmin < 0) zmin = 0;
    if (zmax <= 0 && zmin == 0) zmax = 0x7FFFFF;
    gfx_lsetdepth(zmin, zmax);
    gfx_zbuffer(1);
}

void SetZBufOff(VIEW_DATA* vd) {
    gfx_zbuffer(0);
    if (vd->displayFlags & DF_BACKFACE) gfx_backface(0);
}

// [SECTION] Per-object helpers
// Box that stands for the object in fast draw and object picking: the extents at
// loading for STL and SLC objects (their transformation applies on top), the current
// extents for the others.
static const EXTENTS* BoxOf(OBJ_HEADER* obj) {
    return (obj->kind == OBJ_STL || obj->kind == OBJ_SLC) ? &obj->initialExtents : &obj->extents;
}

// The colour number an object's box is drawn in while the view is dragged.
static int FastDrawColor(OBJ_HEADER* obj) {
    if (obj->kind == OBJ_STL) return AsSTL(obj)->color;
    SLICED_SEL* sel = SlicedSelection(obj);
    if (!sel) return 0;
    // The block type shown alone, else the border type every layer has (an SLC
    // object's only one, "CB").
    const int code = obj->kind != OBJ_SLC && sel->shownBlock >= 0 ? sel->shownBlock : 1;
    const int c = sel->blockColors[BlockColorSlot(code & ~BFF_FLAGGED)];
    return (c < 0 || c > 65000) ? 0 : c;
}

static void DrawObjectDisplay(WINDOW* win, VIEW_DATA* vd, OBJ_HEADER* obj, bool hitMode,
                              OBJ_HEADER* hitObj, int hitTri) {
    if (obj->kind != OBJ_STL) {
        DrawSlicedObj(win, vd, obj);
        return;
    }
    STL_OBJ* stl = AsSTL(obj);
    const uint32_t f = vd->displayFlags;
    if (hitMode) {
        DrawHitTriangle(vd, AsSTL(hitObj), hitTri);
    } else if (f & DF_HOLES_ONLY) {
        DrawSTLObjHoles(vd, stl);
    } else if (f & DF_VECTORS) {
        DrawSTLObjVectors(win, vd, stl);
    } else if (f & DF_LIGHTING) {
        DrawSTLObjFlat(win, vd, stl);
    }
    if (f & DF_NORMALS) DrawSTLObjNormals(win, vd, stl);
}

// [SECTION] Pipeline
// Interior of the view in top-down program-window pixels, both ends inclusive as the
// toolkit's rectangles are (w + 1 by h + 1 pixels).
static RECT ViewInterior(WINDOW* win) {
    if (win) return win->inner;
    int w = 0, h = 0;
    gfx_getsize(&w, &h);
    return RECT{0, 0, int16_t(w > 0 ? w - 1 : 0), int16_t(h > 0 ? h - 1 : 0)};
}

// Rows at the top of the interior under a child laid across the view's whole
// width from its top edge: the view's menu bar lies over the scene. Dialogs are the
// program window's children, never the view's.
static int CoveredTop(const WINDOW* win, const RECT& in) {
    int rows = 0;
    for (const WINDOW* c = win ? win->child : nullptr; c; c = c->next) {
        // A child not yet mapped (an off-screen view's) still has its frame relative to
        // the interior.
        const bool absolute = (c->state & WS_ABSOLUTE) != 0;
        const int x = c->frame.x + (absolute ? 0 : in.x), y = c->frame.y + (absolute ? 0 : in.y);
        // A few pixels of border either side still count as the whole width.
        if (y > in.y || x > in.x + 4 || x + c->frame.w < in.x + in.w - 4) continue;
        // Two rows more keep the letters clear of the bar's edge.
        rows = std::max(rows, y + c->frame.h + 3 - in.y);
    }
    return std::min(rows, in.h / 2);  // a window over half the view is no bar
}

// What every mode of one DrawView shares: the interior and the caller's drawing state
// to restore, and the view's flags as they were when the draw began.
struct VIEW_PASS {
    RECT in;
    TK_VIEWPORT saved;
    int haveSaved;
    // Hit-triangle mode is decided once for the whole draw: drawing the hit triangle
    // leaves the mode, and the objects after it must still be skipped.
    bool hitMode;
    OBJ_HEADER* hitObj;
    int hitTri;
    bool fast;
    bool moving;   // a drag with parts drawn: STL objects at the frame's level
    bool section;  // the document's section plane is shown
};

// Clips the interior to clip and sets viewport, mask and line width; false when nothing
// of the view lies in the clip (nothing was changed then).
static bool BeginViewPass(WINDOW* win, VIEW_DATA* vd, const RECT_LIST* clip, VIEW_PASS* p) {
    p->in = ViewInterior(win);
    const RECT& in = p->in;
    int x0 = in.x, x1 = in.x + in.w, y0 = in.y, y1 = in.y + in.h;
    if (clip) {
        if (clip->x > x0) x0 = clip->x;
        if (clip->x + clip->w < x1) x1 = clip->x + clip->w;
        if (clip->y > y0) y0 = clip->y;
        if (clip->y + clip->h < y1) y1 = clip->y + clip->h;
        if (x0 > x1 || y0 > y1) return false;
    }

    // The caller's drawing state (the toolkit's 2D viewport and matrix) comes back at
    // the end: picks run outside any draw event, and the toolkit goes on drawing its
    // widgets after a display draw.
    p->haveSaved = DevGetViewport(&p->saved);
    gfx_mmode(GFX_MSINGLE);
    gfx_pushmatrix();

    gfx_viewport(in.x, in.y, in.w + 1, in.h + 1);
    viewportHeight = in.h + 1;
    coveredTop = CoveredTop(win, in);
    gfx_linewidth(1);
    gfx_scrmask(x0, y0, x1 - x0 + 1, y1 - y0 + 1);

    p->hitMode = (vd->displayFlags & DF_HIT_TRIANGLE) != 0;
    p->hitObj = vd->hitObject;
    p->hitTri = vd->hitTriangle;
    p->moving = (vd->displayFlags & DF_MOVING) != 0;
    p->fast = (vd->displayFlags & DF_EXTENTS) != 0 || p->moving;
    p->section = vd->section.shown != 0;
    return true;
}

static void EndViewPass(const VIEW_PASS& p) {
    coveredTop = viewportHeight = 0;
    gfx_mmode(GFX_MSINGLE);
    gfx_popmatrix();
    gfx_linewidth(1);
    if (p.haveSaved) {
        DevSetViewport(&p.saved);
    } else {
        gfx_viewport(p.in.x, p.in.y, p.in.w + 1, p.in.h + 1);
        WM_SetViewportWindow(nullptr);
    }
}

// Zoom and pan of the view, about the centre of the scene's bounds.
static void ZoomAndPan(VIEW_DATA* vd) {
    gfx_scale(vd->zoom[0], vd->zoom[1], vd->zoom[2]);
    gfx_translate(vd->pan[0], vd->pan[1], vd->pan[2]);
    TransCenterOfExtents(vd, -1);
}

// In hit-triangle mode only the hit object is drawn (and picked).
static bool SkipObject(const VIEW_PASS& p, const OBJ_HEADER* obj) {
    return !obj || (p.hitMode && obj != p.hitObj);
}

// The section plane over the whole scene when no object is current, then the scene's
// and the object's modelling transformations.
// Only the display pass draws the plane: in a pick pass its lines would be recorded
// under whatever name was loaded last. The grid is drawn unlit; lit says whether the
// object's light is to be bound again afterwards.
static void PlaceObject(const VIEW_PASS& p, VIEW_DATA* vd, OBJ_HEADER* obj, bool display = false,
                        bool lit = false) {
    if (display && p.section && !p.fast && !vd->current) {
        DrawSectionPlane(&vd->section, &vd->bounds);
        if (lit) gfx_lmbind(GFX_LMODEL, 1);
    }
    TransformMatrix(&vd->sceneTransform, &vd->bounds, vd);
    TransformMatrix(&obj->transform, &obj->extents, vd);
}

// The defect marks over every object drawn, each in its own modelling transformation.
static void DrawObjectMarks(VIEW_DATA* vd, const VIEW_PASS& p, const float projection[4][4]) {
    gfx_lmbind(GFX_LMODEL, 0);
    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* obj = vd->objects[i];
        if (SkipObject(p, obj)) continue;
        gfx_mmode(GFX_MPROJECTION);
        gfx_loadmatrix(projection);
        gfx_mmode(GFX_MVIEWING);
        gfx_pushmatrix();
        TransformMatrix(&vd->sceneTransform, &vd->bounds, vd);
        TransformMatrix(&obj->transform, &obj->extents, vd);
        DrawDefectMarks(vd, obj);
        gfx_mmode(GFX_MVIEWING);
        gfx_popmatrix();
    }
    gfx_linewidth(1);
}

// Display mode: projection and viewing matrices kept apart so that the light stays in
// eye coordinates; the vat, the axes, and every object in its draw mode, or as its box
// while the view is dragged.
static void DrawDisplayPass(WINDOW* win, VIEW_DATA* vd, const VIEW_PASS& p) {
    SetZBufOn(vd);
    gfx_zclear();
    gfx_mmode(GFX_MVIEWING);
    gfx_loadmatrix(identity);
    gfx_mmode(GFX_MPROJECTION);
    SetupViewVolume(vd, VIEW_DRAW_DISPLAY);
    ZoomAndPan(vd);
    float projection[4][4];
    gfx_getmatrix(projection);
    gfx_mmode(GFX_MVIEWING);
    TransformMatrix1(vd);
    if (viewConfig.vatDisplay) DrawVat();
    if (p.moving) BeginMovingFrame(vd);

    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* obj = vd->objects[i];
        if (SkipObject(p, obj)) continue;
        const bool lit = (vd->displayFlags & DF_LIGHTING) && (!p.fast || p.moving) && obj->kind == OBJ_STL;
        gfx_mmode(GFX_MPROJECTION);
        gfx_loadmatrix(projection);
        gfx_mmode(GFX_MVIEWING);
        gfx_pushmatrix();
        if (lit) {
            // The light is defined in eye coordinates: it stays put while the scene turns.
            STL_OBJ* stl = AsSTL(obj);
            gfx_pushmatrix();
            gfx_loadmatrix(identity);
            Bindlight(VIEW_LIGHT, vd->lightPosition[0], vd->lightPosition[1], vd->lightPosition[2],
                      vd->lightAmbient, vd->lightIntensity, short(stl->color < 0 ? 0 : stl->color),
                      short(obj->flags & OBJF_HILITE));
            gfx_popmatrix();
        }
        if (i == 0) {
            // The axes keep their own colours: drawn with the light model unbound.
            if (lit) gfx_lmbind(GFX_LMODEL, 0);
            DrawAxis(&vd->bounds, 0.0f, 0.0f, 0.0f);
            if (lit) gfx_lmbind(GFX_LMODEL, 1);
        }
        PlaceObject(p, vd, obj, true, lit);
        if (!p.fast) {
            if (p.section && obj == vd->current) {
                DrawSectionPlane(&vd->section, &obj->extents);
                if (lit) gfx_lmbind(GFX_LMODEL, 1);
            }
            DrawObjectDisplay(win, vd, obj, p.hitMode, p.hitObj, p.hitTri);
            // The coarse levels for drags to come are built meanwhile.
            if (vd->dragParts && obj->kind == OBJ_STL) PrepareSTLCoarse(AsSTL(obj));
        } else if (!(p.moving && obj->kind == OBJ_STL && DrawSTLObjMoving(win, vd, AsSTL(obj)))) {
            if (lit) gfx_lmbind(GFX_LMODEL, 0);
            SetViewColor(FastDrawColor(obj), (obj->flags & OBJF_HILITE) ? 1 : 0);
            DrawBoundingVolume(win, BoxOf(obj));
        }
        if (lit) Unbindlight(VIEW_LIGHT);
        gfx_mmode(GFX_MVIEWING);
        gfx_popmatrix();
    }

    SetZBufOff(vd);
    // Marks show through the part and are not covered by objects drawn later: unlit,
    // with the z-buffer off, after the whole scene.
    if (vd->defectMarks.obj) DrawObjectMarks(vd, p, projection);
    gfx_mmode(GFX_MPROJECTION);
    gfx_loadmatrix(projection);
    gfx_mmode(GFX_MVIEWING);
    DrawMeasureMarks(win, vd);
    // The hit triangle is shown for one display draw, also when its object has left the
    // list since the pick (the mode must not outlive it).
    if (p.hitMode) {
        vd->displayFlags &= ~uint32_t(DF_HIT_TRIANGLE);
        vd->hitObject = nullptr;
    }
}

// The single matrix of the pick modes. The vat is left out: triangle and hole picks run
// outside a pick bracket between their batches, where it would reach the screen, and
// it carries no name anyway.
static void LoadPickMatrix(VIEW_DATA* vd, int mode) {
    gfx_loadmatrix(identity);
    SetupViewVolume(vd, mode);
    ZoomAndPan(vd);
    TransformMatrix1(vd);
}

// Object pick: each object's box under the pick name of its list index.
static void DrawPickObjectPass(WINDOW* win, VIEW_DATA* vd, const VIEW_PASS& p) {
    LoadPickMatrix(vd, VIEW_DRAW_PICK_OBJECT);
    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* obj = vd->objects[i];
        if (SkipObject(p, obj)) continue;
        gfx_pushmatrix();
        PlaceObject(p, vd, obj);
        gfx_loadname(short(i));
        DrawBoundingSurface(win, BoxOf(obj));
        gfx_popmatrix();
    }
}

// DrawSTLTriPick or DrawSTLHolePick.
typedef void (*STL_PICK_FN)(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj, int mouseX, int mouseY,
                            char first, char last);

// Triangle or vent/drain pick (pickStl) at the mouse position for STL objects, layer
// pick for the sliced kinds other than SLC.
static void DrawPickAtMousePass(WINDOW* win, VIEW_DATA* vd, const VIEW_PASS& p, int mode,
                                STL_PICK_FN pickStl) {
    const int mouseX = gfx_getvaluator(GFX_MOUSEX);
    const int mouseY = gfx_getvaluator(GFX_MOUSEY);
    LoadPickMatrix(vd, mode);

    // The pick's "last" is the last STL object, so that a list ending in sliced objects
    // still completes the triangle pick.
    int lastStl = -1;
    for (int i = 0; i < vd->objectCount; i++)
        if (vd->objects[i] && vd->objects[i]->kind == OBJ_STL) lastStl = i;
    bool firstStl = true;

    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* obj = vd->objects[i];
        if (SkipObject(p, obj)) continue;
        gfx_pushmatrix();
        PlaceObject(p, vd, obj);
        if (obj->kind == OBJ_STL) {
            STL_OBJ* stl = AsSTL(obj);
            char first = firstStl ? 1 : 0, last = i == lastStl ? 1 : 0;
            firstStl = false;
            pickStl(win, vd, stl, mouseX, mouseY, first, last);
        } else if (obj->kind != OBJ_SLC) {
            PickSlicedLayer(win, vd, obj, mouseX, mouseY);
        }
        gfx_popmatrix();
    }
}

void DrawView(WINDOW* win, VIEW_DATA* vd, const RECT_LIST* clip, int mode) {
    if (!vd || vd->objectCount <= 0 || !vd->objects) return;
    if (mode < VIEW_DRAW_DISPLAY || mode > VIEW_DRAW_PICK_HOLE) return;
    DocUpdateBounds(vd);

    VIEW_PASS pass;
    if (!BeginViewPass(win, vd, clip, &pass)) return;
    switch (mode) {
    case VIEW_DRAW_DISPLAY:
        DrawDisplayPass(win, vd, pass);
        break;
    case VIEW_DRAW_PICK_OBJECT:
        DrawPickObjectPass(win, vd, pass);
        break;
    case VIEW_DRAW_PICK_TRIANGLE:
        DrawPickAtMousePass(win, vd, pass, mode, DrawSTLTriPick);
        break;
    case VIEW_DRAW_PICK_HOLE:
        DrawPickAtMousePass(win, vd, pass, mode, DrawSTLHolePick);
        break;
    }
    EndViewPass(pass);
}
