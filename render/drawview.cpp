// drawview.cpp - the scene pipeline: view volume, view and object transformations,
// z-buffer, and the per-object drawing of the display and pick modes.
#include "render/drawview.h"

#include <cmath>

#include "platform/gfx.h"
#include "render/refgeom.h"
#include "formats/sliced.h"
#include "render/stldraw.h"
#include "render/viewcolor.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// [SECTION] Hooks
static RENDER_HOOKS renderHooks;

void SetRenderHooks(const RENDER_HOOKS* hooks) { renderHooks = hooks ? *hooks : RENDER_HOOKS{}; }

const RENDER_HOOKS* GetRenderHooks() { return &renderHooks; }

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

void SetupViewVolume(VIEW_DATA* vd, int mode) {
    const float radius = ViewVolumeRadius(vd);
    vd->farPlane = 15.0f * radius;
    if (vd->projection == 0) {
        if (mode == VIEW_DRAW_DISPLAY) gfx_mmode(GFX_MPROJECTION);
        float nearPlane = vd->nearPlane > 0.0f ? vd->nearPlane : 0.1f;
        float farPlane = vd->farPlane > nearPlane ? vd->farPlane : 2.0f * nearPlane;
        float aspect = vd->aspect > 0.0f ? vd->aspect : 1.0f;
        gfx_perspective(int(vd->fieldOfView * 10.0f), aspect, nearPlane, farPlane);
        double fov = double(vd->fieldOfView) * M_PI / 180.0;
        gfx_translate(0.0f, 0.0f, float(-1.5 * (radius / 2.0) / std::tan(fov / 2.0)));
    } else if (vd->projection == 1) {
        if (mode == VIEW_DRAW_DISPLAY) gfx_mmode(GFX_MPROJECTION);
        float half = radius * 0.75f;
        float depth = vd->farPlane > 64000.0f ? vd->farPlane : 64000.0f;
        gfx_ortho(-half, half, -half, half, -depth, depth);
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
    const bool atCentre = renderHooks.pivotAtCentre && renderHooks.pivotAtCentre(vd);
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
    if (obj->kind == OBJ_STL) return reinterpret_cast<STL_OBJ*>(obj)->color;
    SLICED_SEL* sel = SlicedSelection(obj);
    if (!sel) return 0;
    int c;
    if (obj->kind == OBJ_SLC) {
        c = sel->color;
    } else {
        // The block type shown alone, else the border type every layer has.
        int code = sel->shownBlock >= 0 ? sel->shownBlock : 1;
        c = sel->blockColors[BlockColorSlot(code & ~BFF_FLAGGED)];
    }
    return (c < 0 || c > 65000) ? 0 : c;
}

static void DrawObjectDisplay(WINDOW* win, VIEW_DATA* vd, OBJ_HEADER* obj, bool hitMode,
                              OBJ_HEADER* hitObj, int hitTri) {
    if (obj->kind != OBJ_STL) {
        if (renderHooks.drawSliced) renderHooks.drawSliced(win, vd, obj);
        return;
    }
    STL_OBJ* stl = reinterpret_cast<STL_OBJ*>(obj);
    const uint32_t f = vd->displayFlags;
    if (hitMode) {
        DrawHitTriangle(vd, reinterpret_cast<STL_OBJ*>(hitObj), hitTri);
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

void DrawView(WINDOW* win, VIEW_DATA* vd, const RECT_LIST* clip, int mode) {
    if (!vd || vd->objectCount <= 0 || !vd->objects) return;
    if (mode < VIEW_DRAW_DISPLAY || mode > VIEW_DRAW_PICK_HOLE) return;
    GetViewBounds(vd);

    const RECT in = ViewInterior(win);
    int x0 = in.x, x1 = in.x + in.w, y0 = in.y, y1 = in.y + in.h;
    if (clip) {
        if (clip->x > x0) x0 = clip->x;
        if (clip->x + clip->w < x1) x1 = clip->x + clip->w;
        if (clip->y > y0) y0 = clip->y;
        if (clip->y + clip->h < y1) y1 = clip->y + clip->h;
        if (x0 > x1 || y0 > y1) return;  // nothing of the view lies in the clip
    }

    // The caller's drawing state (the toolkit's 2D viewport and matrix) comes back at
    // the end: picks run outside any draw event, and the toolkit goes on drawing its
    // widgets after a display draw.
    TK_VIEWPORT saved;
    const int haveSaved = DevGetViewport(&saved);
    gfx_mmode(GFX_MSINGLE);
    gfx_pushmatrix();

    gfx_viewport(in.x, in.y, in.w + 1, in.h + 1);
    int mouseX = 0, mouseY = 0;
    if (mode == VIEW_DRAW_PICK_TRIANGLE || mode == VIEW_DRAW_PICK_HOLE) {
        mouseX = gfx_getvaluator(GFX_MOUSEX);
        mouseY = gfx_getvaluator(GFX_MOUSEY);
    }
    gfx_linewidth(1);
    gfx_scrmask(x0, y0, x1 - x0 + 1, y1 - y0 + 1);

    // Hit-triangle mode is decided once for the whole draw: drawing the hit triangle
    // leaves the mode, and the objects after it must still be skipped.
    const bool hitMode = (vd->displayFlags & DF_HIT_TRIANGLE) != 0;
    OBJ_HEADER* hitObj = vd->hitObject;
    const int hitTri = vd->hitTriangle;
    const bool fast = (vd->displayFlags & DF_EXTENTS) != 0;

    if (mode == VIEW_DRAW_DISPLAY) {
        SetZBufOn(vd);
        gfx_zclear();
        gfx_mmode(GFX_MVIEWING);
    }
    gfx_loadmatrix(identity);
    if (mode == VIEW_DRAW_DISPLAY) gfx_mmode(GFX_MPROJECTION);
    SetupViewVolume(vd, mode);
    gfx_scale(vd->zoom[0], vd->zoom[1], vd->zoom[2]);
    gfx_translate(vd->pan[0], vd->pan[1], vd->pan[2]);
    TransCenterOfExtents(vd, -1);
    float projection[4][4];
    if (mode == VIEW_DRAW_DISPLAY) {
        gfx_getmatrix(projection);
        gfx_mmode(GFX_MVIEWING);
    }
    TransformMatrix1(vd);
    // In the pick modes the vat would reach the screen (triangle and hole picks run
    // outside a pick bracket between their batches) and carries no name anyway.
    if (viewConfig.vatDisplay && mode == VIEW_DRAW_DISPLAY) DrawVat();

    // The pick's "last" is the last STL object, so that a list ending in sliced
    // objects still completes the triangle pick.
    int lastStl = -1;
    for (int i = 0; i < vd->objectCount; i++)
        if (vd->objects[i] && vd->objects[i]->kind == OBJ_STL) lastStl = i;
    bool firstStl = true;
    const bool csectOpen = vd->dialogs[VDLG_CROSS_SECTION] != nullptr && renderHooks.drawCSectGrid;

    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* obj = vd->objects[i];
        if (!obj) continue;
        if (hitMode && obj != hitObj) continue;
        const bool lit = mode == VIEW_DRAW_DISPLAY && (vd->displayFlags & DF_LIGHTING) && !fast &&
                         obj->kind == OBJ_STL;
        if (mode == VIEW_DRAW_DISPLAY) {
            gfx_mmode(GFX_MPROJECTION);
            gfx_loadmatrix(projection);
            gfx_mmode(GFX_MVIEWING);
            gfx_pushmatrix();
            if (lit) {
                // The light is defined in eye coordinates: it stays put while the
                // scene turns.
                STL_OBJ* stl = reinterpret_cast<STL_OBJ*>(obj);
                gfx_pushmatrix();
                gfx_loadmatrix(identity);
                Bindlight(VIEW_LIGHT, vd->lightPosition[0], vd->lightPosition[1],
                          vd->lightPosition[2], vd->lightAmbient, vd->lightIntensity,
                          short(stl->color < 0 ? 0 : stl->color), short(obj->flags & OBJF_HILITE));
                gfx_popmatrix();
            }
        } else {
            gfx_pushmatrix();
        }
        if (mode == VIEW_DRAW_DISPLAY && i == 0) {
            // The axes keep their own colours: drawn with the light model unbound.
            if (lit) gfx_lmbind(GFX_LMODEL, 0);
            DrawAxis(&vd->bounds, 0.0f, 0.0f, 0.0f);
            if (lit) gfx_lmbind(GFX_LMODEL, 1);
        }
        if (csectOpen && !fast && !vd->current) renderHooks.drawCSectGrid(vd, &vd->bounds);

        TransformMatrix(&vd->sceneTransform, &vd->bounds, vd);
        TransformMatrix(&obj->transform, &obj->extents, vd);

        switch (mode) {
        case VIEW_DRAW_PICK_OBJECT:
            gfx_loadname(short(i));
            DrawBoundingSurface(win, BoxOf(obj));
            break;
        case VIEW_DRAW_DISPLAY:
            if (!fast) {
                if (csectOpen && obj == vd->current) renderHooks.drawCSectGrid(vd, &obj->extents);
                DrawObjectDisplay(win, vd, obj, hitMode, hitObj, hitTri);
            } else {
                SetViewColor(FastDrawColor(obj), (obj->flags & OBJF_HILITE) ? 1 : 0);
                DrawBoundingVolume(win, BoxOf(obj));
            }
            break;
        case VIEW_DRAW_PICK_TRIANGLE:
        case VIEW_DRAW_PICK_HOLE:
            if (obj->kind == OBJ_STL) {
                STL_OBJ* stl = reinterpret_cast<STL_OBJ*>(obj);
                char first = firstStl ? 1 : 0, last = i == lastStl ? 1 : 0;
                firstStl = false;
                if (mode == VIEW_DRAW_PICK_TRIANGLE)
                    DrawSTLTriPick(win, vd, stl, mouseX, mouseY, first, last);
                else
                    DrawSTLHolePick(win, vd, stl, mouseX, mouseY, first, last);
            } else if (obj->kind != OBJ_SLC && renderHooks.pickSlicedLayer) {
                renderHooks.pickSlicedLayer(win, vd, obj, mouseX, mouseY);
            }
            break;
        }

        if (lit) Unbindlight(VIEW_LIGHT);
        if (mode == VIEW_DRAW_DISPLAY) gfx_mmode(GFX_MVIEWING);
        gfx_popmatrix();
    }

    if (mode == VIEW_DRAW_DISPLAY) {
        SetZBufOff(vd);
        // The hit triangle is shown for one display draw, also when its object has
        // left the list since the pick (the mode must not outlive it).
        if (hitMode) {
            vd->displayFlags &= ~uint32_t(DF_HIT_TRIANGLE);
            vd->hitObject = nullptr;
        }
    }
    gfx_mmode(GFX_MSINGLE);
    gfx_popmatrix();
    gfx_linewidth(1);
    if (haveSaved) {
        DevSetViewport(&saved);
    } else {
        gfx_viewport(in.x, in.y, in.w + 1, in.h + 1);
        WM_SetViewportWindow(nullptr);
    }
}
