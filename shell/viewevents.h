// viewevents.h - mouse interaction in the 3D view window: its event function EF_View,
// trackball rotation (left drag), panning (middle drag), zooming (both buttons, and
// the wheel by a constant factor per notch), and
// picking with the right button: an object, a triangle (control) or a vent/drain
// hole (shift).
//
// While a drag is in progress the scene is drawn as bounding boxes (DF_EXTENTS) or, with
// the view's dragParts ("Draw parts while moving"), as its parts at the level that keeps
// a frame within its budget (DF_MOVING, render/coarse.h; a step with more motion already
// queued turns the view without drawing). When the view dialog's "Double Buffer" box is
// set, the drag draws into the back buffer with a swap per step. The drag state is process-wide: one view can be dragged at a time.
// The "Double Buffer" and "Extents" boxes of the view dialog are read from the view's
// record (dragDoubleBuffer, dragExtents), which the dialog writes; after a pick the
// dialogs showing what was picked are refreshed through the dialog table.
// Depends on: render (DrawView, trackball, picks), toolkit (windows, drawing, animate
// mode), platform/gfx.h (buffers, picking), viewdata (FreeViewData), dialogtable
// (refreshes), operations/vents (a picked opening), toolkit/base (units).
#pragma once

#include "render/viewrec.h"
#include <cstdint>

struct WINDOW;
struct WE_MOUSE_REC;
struct VIEW_DATA;
struct WE_KEY_REC;

// [SECTION] Drag state
struct VIEW_DRAG {
    char rotateflag;     // a left-button drag is in progress
    char translateflag;  // a middle-button drag is in progress
    char zoomflag;       // both buttons are down: motion zooms
    int16_t lastX, lastY;  // position of the previous motion step; -1 when idle
    int16_t curX, curY;    // position of the latest event; -1 when idle
    int32_t winW, winH;    // interior size used by the last rotation or zoom step
};
extern VIEW_DRAG viewDrag;

// [SECTION] Events
// The view window's event function; data is the event's record (RECT_LIST* for a
// draw, WE_MOUSE_REC* for the mouse, WE_WHEEL_REC* for the wheel). Returns 1 for the
// wheel (it zooms: each notch up scales by 1.25, down by 1 / 1.25), 0 for every other
// event.
int EF_View(int event, WINDOW* win, void* data);
// Back to idle (no drag, positions -1); used when a view goes away mid-drag.
void ResetViewDrag();
// The view's own keys: Home goes back to the start-up view (the first preset, scale 1,
// no pan or zoom), 1 ... 8 turn it to the View dialog's presets in their order (Top,
// Bottom, Front, Rear, Right, Left, Iso, Tri). 1 when the key was one of them.
int ViewKey(WINDOW* view, int event, const WE_KEY_REC* key);
