// viewevents.cpp - EF_View: drawing, trackball, pan, zoom and picking in the view.
#include "shell/viewevents.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/coarse.h"
#include "render/drawview.h"
#include "render/layerdraw.h"
#include "render/stldraw.h"
#include "operations/measuredlg.h"
#include "operations/vents.h"
#include "shell/dialogtable.h"
#include "toolkit/events.h"
#include "platform/gfx.h"
#include "formats/scene.h"
#include "render/trackball.h"
#include "base/units.h"
#include "shell/viewdata.h"
#include "shell/viewdlgs.h"
#include "shell/viewwin.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

static void view_rotate(WINDOW* win, WE_MOUSE_REC* m);
static void view_trans(WINDOW* win, WE_MOUSE_REC* m);
static void view_zoom(WINDOW* win, WE_MOUSE_REC* m);

VIEW_DRAG viewDrag = {0, 0, 0, -1, -1, -1, -1, 0, 0};

void ResetViewDrag() { viewDrag = VIEW_DRAG{0, 0, 0, -1, -1, -1, -1, 0, 0}; }

// [SECTION] Helpers
static VIEW_DATA* ViewOf(WINDOW* win) { return win ? static_cast<VIEW_DATA*>(win->userData) : nullptr; }

static bool DoubleBuffer(WINDOW* win) {
    VIEW_DATA* vd = ViewOf(win);
    return !vd || vd->dragDoubleBuffer != 0;
}

static void Redraw(WINDOW* win) {
    if (win && win->visRects) DrawWindow(win, 1, win->visRects);
}

static void RedrawRoot() {
    if (!rootWindow) return;
    RECT_LIST all{rootWindow->frame.x, rootWindow->frame.y, rootWindow->frame.w, rootWindow->frame.h,
                  nullptr, nullptr};
    DrawWindow(rootWindow, 1, &all);
}

// Interior size used to normalise pointer motion (the toolkit's inclusive width:
// x runs 0 .. w across the interior).
static bool StoreWindowSize(WINDOW* win) {
    viewDrag.winW = win->inner.w;
    viewDrag.winH = win->inner.h;
    return viewDrag.winW > 0 && viewDrag.winH > 0;
}

static bool Moved() {
    return std::abs(viewDrag.curX - viewDrag.lastX) >= 1 || std::abs(viewDrag.curY - viewDrag.lastY) >= 1;
}

// More pointer motion already waiting: the frame would be stale before it is shown.
static bool MotionQueued() {
    const int d = gfx_qtest();
    return d == GFX_MOUSEX || d == GFX_MOUSEY;
}

static void FinishStep(WINDOW* win) {
    VIEW_DATA* vd = ViewOf(win);
    if (vd && (vd->displayFlags & DF_MOVING)) {
        // Parts drawn while moving: only the latest pointer position is drawn, and each
        // frame is timed (until it is on the screen) for the next one's level.
        if (!MotionQueued()) {
            const auto t0 = std::chrono::steady_clock::now();
            Redraw(win);
            if (DoubleBuffer(win)) gfx_swapbuffers();
            gfx_finish();
            NoteMovingFrame(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    } else {
        Redraw(win);
        if (DoubleBuffer(win)) gfx_swapbuffers();
    }
    viewDrag.lastX = viewDrag.curX;
    viewDrag.lastY = viewDrag.curY;
}

// [SECTION] Drags
static void StartDrag(WINDOW* win, VIEW_DATA* vd, const WE_MOUSE_REC* m, char* mine, const char* other) {
    if (!*other) {
        set_animate_mouse(1, win);
        if (vd->dragParts) {
            vd->displayFlags |= DF_MOVING;
            BeginMovingDrag();
        } else {
            vd->displayFlags |= DF_EXTENTS;
        }
        viewDrag.curX = m->x;
        viewDrag.curY = m->y;
        if (viewDrag.lastX == -1) viewDrag.lastX = m->x;
        if (viewDrag.lastY == -1) viewDrag.lastY = m->y;
        if (DoubleBuffer(win)) {
            // Both buffers get the drag's picture before the first swap.
            gfx_frontbuffer(0);
            gfx_backbuffer(1);
            RedrawRoot();
            gfx_swapbuffers();
            RedrawRoot();
        }
    } else {
        viewDrag.zoomflag = 1;
    }
    *mine = 1;
}

static void EndDrag(WINDOW* win, VIEW_DATA* vd, char* mine, const char* other) {
    if (*mine && !*other) {
        set_animate_mouse(0, nullptr);
        viewDrag.zoomflag = 0;
        *mine = 0;
        vd->displayFlags &= ~uint32_t(DF_MOVING);
        if (vd->dragExtents)
            vd->displayFlags |= DF_EXTENTS;
        else
            vd->displayFlags &= ~uint32_t(DF_EXTENTS);
        if (DoubleBuffer(win)) {
            gfx_frontbuffer(1);
            gfx_backbuffer(0);
        }
        Redraw(win);
        viewDrag.lastX = viewDrag.lastY = viewDrag.curX = viewDrag.curY = -1;
    } else if (*mine && *other) {
        viewDrag.zoomflag = 0;
        *mine = 0;
    }
}

static void Track(WINDOW* win, const WE_MOUSE_REC* m, bool rotate) {
    viewDrag.curX = m->x;
    viewDrag.curY = m->y;
    WE_MOUSE_REC* rec = const_cast<WE_MOUSE_REC*>(m);
    if (viewDrag.zoomflag)
        view_zoom(win, rec);
    else if (rotate && viewDrag.rotateflag)
        view_rotate(win, rec);
    else if (!rotate && viewDrag.translateflag)
        view_trans(win, rec);
}

// [SECTION] Motion steps
// One motion step each; nothing when the pointer has not moved by a pixel.
static void view_rotate(WINDOW* win, WE_MOUSE_REC*) {
    VIEW_DATA* vd = ViewOf(win);
    if (!vd || !Moved() || !StoreWindowSize(win)) return;
    const double W = viewDrag.winW, H = viewDrag.winH;
    float lx = float(2.0 * viewDrag.lastX / W - 1.0), ly = float(1.0 - 2.0 * viewDrag.lastY / H);
    float cx = float(2.0 * viewDrag.curX / W - 1.0), cy = float(1.0 - 2.0 * viewDrag.curY / H);
    float q[4];
    trackball(q, lx, ly, cx, cy);
    add_quats(q, vd->rotationQuat, vd->rotationQuat);
    build_rotmatrix(vd->rotationMatrix, vd->rotationQuat);
    FinishStep(win);
}

static void view_trans(WINDOW* win, WE_MOUSE_REC*) {
    VIEW_DATA* vd = ViewOf(win);
    if (!vd || !Moved()) return;
    const float W = win->inner.w > 0 ? win->inner.w : 1, H = win->inner.h > 0 ? win->inner.h : 1;
    // A drag across the whole window pans by about the scene's x extent.
    int k = int(float(int(vd->bounds.xmax)) - vd->bounds.xmin);
    if (k == 0) k = 1;
    vd->viewTransform.translation[0] += float(viewDrag.curX - viewDrag.lastX) / W * float(k);
    vd->viewTransform.translation[1] += float(viewDrag.lastY - viewDrag.curY) / H * float(k);
    FinishStep(win);
}

static void view_zoom(WINDOW* win, WE_MOUSE_REC*) {
    VIEW_DATA* vd = ViewOf(win);
    if (!vd || !Moved() || !StoreWindowSize(win)) return;
    const float W = float(viewDrag.winW), H = float(viewDrag.winH);
    float d = (float(viewDrag.lastX - viewDrag.curX) / W + float(viewDrag.lastY - viewDrag.curY) / H) * 10.0f;
    float s = vd->viewTransform.scale[0] + d;
    // Never through zero: a scale of 0 or less would collapse or mirror the scene.
    if (s < 0.01f) s = 0.01f;
    vd->viewTransform.scale[0] = vd->viewTransform.scale[1] = vd->viewTransform.scale[2] = s;
    FinishStep(win);
}

// A wheel notch multiplies the scale by a constant factor (up: in, down: out), so
// that no number of notches reaches zero; the limits keep the scene drawable.
static const float kWheelFactor = 1.25f;
static const float kWheelMinScale = 0.01f, kWheelMaxScale = 10000.0f;

static void view_wheel(WINDOW* win, const WE_WHEEL_REC* w) {
    VIEW_DATA* vd = ViewOf(win);
    if (!vd || !w || w->notches == 0) return;
    float s = vd->viewTransform.scale[0];
    s = w->notches > 0 ? s * kWheelFactor : s / kWheelFactor;
    if (s < kWheelMinScale) s = kWheelMinScale;
    if (s > kWheelMaxScale) s = kWheelMaxScale;
    vd->viewTransform.scale[0] = vd->viewTransform.scale[1] = vd->viewTransform.scale[2] = s;
    Redraw(win);
}

// [SECTION] Picking
// Selects the object under the pointer (its bounding box), or none.
static void PickObject(WINDOW* win, WE_MOUSE_REC*) {
    VIEW_DATA* vd = ViewOf(win);
    if (!vd) return;
    OBJ_HEADER* before = vd->current;
    short buf[2000];
    memset(buf, 0, sizeof buf);
    gfx_initnames();
    gfx_pick(buf, 2000);
    DrawView(win, vd, nullptr, VIEW_DRAW_PICK_OBJECT);
    long hits = gfx_endpick(buf);
    if (hits != 0) {
        if (vd->current) UnhiliteObject(vd->current);
        vd->current = nullptr;
        // The first hit record is the lowest list index under the pointer.
        int count = buf[0];
        int index = count >= 1 ? buf[count] : -1;
        if (index >= 0 && index < vd->objectCount && vd->objects[index]) {
            OBJ_HEADER* obj = vd->objects[index];
            vd->current = obj;
            HiliteObject(obj);
            char unit[3];
            strcpy(unit, strcmp(obj->units, "in") == 0 ? "in" : "mm");
            SetUnitTbl(unit);
            SetDefaultUnit(unit);
        }
    } else {
        if (vd->current) UnhiliteObject(vd->current);
        vd->current = nullptr;
    }
    RefreshViewDialog(win, VDLG_CROSS_SECTION);
    if (vd->current != before) {
        Redraw(win);
        ShowCurrentInTitle(vd);  // the pick sets the selection without the change signal
    }
}

// True when the press is taken for measuring: the view then follows the button until
// it is released.
static bool RightDown(WINDOW* win, VIEW_DATA* vd, WE_MOUSE_REC* m) {
    // While Query > Measure is open a plain right click picks a point to measure.
    if (!(m->mods & (KM_CONTROL | KM_SHIFT)) && MeasureViewPress(vd, m->x, m->y)) return true;
    if (m->mods & KM_CONTROL) {
        DrawView(win, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
        // A layer pick of a sliced object changes its marks: the picture follows (the
        // layer dialog reads the marks when its range buttons are pressed).
        const bool layerPicked = TakeLayerPickChange() != 0;
        if ((vd->displayFlags & DF_HIT_TRIANGLE) || layerPicked) PartialClippedUpdate(win);
        RefreshViewDialog(win, VDLG_TRIANGLES);
    } else if (m->mods & KM_SHIFT) {
        DrawView(win, vd, nullptr, VIEW_DRAW_PICK_HOLE);
        // The opening hit toggles its pick (and shows in the vents dialog).
        for (const DRAIN_PICK& p : TakeDrainPicks()) set_picked_drain(p.obj, p.index, vd);
        // The hole pick passes over sliced objects as a layer pick too.
        const bool layerPicked = TakeLayerPickChange() != 0;
        if ((vd->displayFlags & DF_HOLES_ONLY) || layerPicked) PartialClippedUpdate(win);
    } else {
        PickObject(win, m);
        UpdateViewDialogs(win);
    }
    return false;
}

// [SECTION] Keys
// The n-th (0-based) name of PresetViewNames, or "".
static std::string PresetName(int n) {
    const char* s = PresetViewNames();
    for (int i = 0; *s; i++) {
        const char* e = strchr(s, ' ');
        const size_t len = e ? size_t(e - s) : strlen(s);
        if (i == n) return std::string(s, len);
        s += len;
        while (*s == ' ') s++;
    }
    return "";
}

int ViewKey(WINDOW* view, int event, const WE_KEY_REC* k) {
    VIEW_DATA* vd = ViewOf(view);
    if (!vd || !k || (k->mods & (KM_CONTROL | KM_ALT))) return 0;
    // Not in the middle of a drag: its picture is drawn from the state the drag began in.
    if (viewDrag.rotateflag || viewDrag.translateflag) return 0;
    if (event == WE_EDITKEY && k->key == 7) {  // Home: the start-up view
        if (!k->value) return 1;
        ApplyPresetView(vd, PresetName(0).c_str());
        for (int i = 0; i < 3; i++) {
            vd->viewTransform.scale[i] = 1.0f;
            vd->viewTransform.translation[i] = 0.0f;
        }
        ResetZooms(view);
        Redraw(view);
        return 1;
    }
    if (event == WE_KEY && k->key >= '1' && k->key <= '9') {
        const std::string name = PresetName(k->key - '1');
        if (name.empty()) return 0;
        ApplyPresetView(vd, name.c_str());
        Redraw(view);
        return 1;
    }
    return 0;
}

// [SECTION] Event function
int EF_View(int event, WINDOW* win, void* data) {
    VIEW_DATA* vd = ViewOf(win);
    if (!vd) return 0;
    WE_MOUSE_REC* m = static_cast<WE_MOUSE_REC*>(data);
    switch (event) {
    case WE_DRAW:
        DrawView(win, vd, static_cast<RECT_LIST*>(data), VIEW_DRAW_DISPLAY);
        break;
    case WE_RESIZE:
        // The interior's own ratio: the same as scaling by the resize ratios, without
        // their rounding piling up over many resizes.
        if (win->inner.h > 0) vd->aspect = float(win->inner.w) / float(win->inner.h);
        break;
    case WE_CLOSE:
        // The close box: the view's dialogs go with it (they report on this view).
        for (WINDOW*& dlg : vd->dialogs) {
            WINDOW* d = dlg;
            dlg = nullptr;
            if (d) DeleteWindow(d, 1);
        }
        return 0;
    case WE_DISPOSE:
        if (viewDrag.rotateflag || viewDrag.translateflag) {
            set_animate_mouse(0, nullptr);
            ResetViewDrag();
        }
        win->userData = nullptr;
        FreeViewData(vd);
        break;
    case WE_LEFT_DOWN:
        if (m) StartDrag(win, vd, m, &viewDrag.rotateflag, &viewDrag.translateflag);
        break;
    case WE_LEFT_TRACK:
        if (m) Track(win, m, true);
        break;
    case WE_LEFT_UP:
        EndDrag(win, vd, &viewDrag.rotateflag, &viewDrag.translateflag);
        break;
    case WE_MIDDLE_DOWN:
        if (m) StartDrag(win, vd, m, &viewDrag.translateflag, &viewDrag.rotateflag);
        break;
    case WE_MIDDLE_TRACK:
        if (m) Track(win, m, false);
        break;
    case WE_MIDDLE_UP:
        EndDrag(win, vd, &viewDrag.translateflag, &viewDrag.rotateflag);
        break;
    case WE_RIGHT_DOWN:
        if (m && RightDown(win, vd, m)) return 1;
        break;
    case WE_RIGHT_TRACK:
        if (m && !(m->mods & (KM_CONTROL | KM_SHIFT))) MeasureViewPress(vd, m->x, m->y);
        break;
    case WE_RIGHT_UP:
        // A pick changes only the look: the Measure dialog's list is refreshed here.
        if (m && !(m->mods & (KM_CONTROL | KM_SHIFT)) && MeasureViewRelease(vd, m->x, m->y))
            RefreshViewDialog(win, VDLG_MEASURE);
        break;
    case WE_HOVER:
        // Only the Measure dialog asks for hovering; Ctrl and Shift clicks pick other things.
        if (viewDrag.rotateflag || viewDrag.translateflag) return 1;
        MeasureViewHover(vd, m && !(m->mods & (KM_CONTROL | KM_SHIFT)), m ? m->x : 0, m ? m->y : 0);
        return 1;
    case WE_WHEEL:
        // Not during a drag: the drag's double-buffered bounding-box picture would be
        // overdrawn.
        if (viewDrag.rotateflag || viewDrag.translateflag) return 1;
        view_wheel(win, static_cast<WE_WHEEL_REC*>(data));
        return 1;
    default:
        break;
    }
    return 0;
}
