// viewevents.h - mouse interaction in the 3D view window: its event function EF_View,
// trackball rotation (left drag), panning (middle drag), zooming (both buttons, and
// the wheel by a constant factor per notch), and
// picking with the right button: an object, a triangle (control) or a vent/drain
// hole (shift).
//
// While a drag is in progress the scene is drawn as bounding boxes (DF_EXTENTS) and,
// when the view dialog's "Double Buffer" box is set, into the back buffer with a swap
// per step. The drag state is process-wide: one view can be dragged at a time.
// What this module needs from the dialogs (the "Double Buffer" and "Extents" boxes,
// the refresh of each open dialog) comes through VIEW_EVENT_HOOKS, installed by the
// view window and the dialogs as they come into being.
// Depends on: render (DrawView, trackball), toolkit (windows, drawing, animate mode),
// platform/gfx.h (buffers, picking), viewdata (FreeViewData), toolkit/base (units).
#pragma once

#include "render/viewrec.h"
#include <cstdint>

struct WINDOW;
struct WE_MOUSE_REC;
struct VIEW_DATA;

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

// [SECTION] Hooks
// Dialogs refreshed by UpdateViewDialogs, in the order they are refreshed.
enum {
    VDU_OBJECT_TRANSFORM,  // UpdateOrientDlgParameters
    VDU_COPY,              // UpdateCopyDlgParameters
    VDU_CROSS_SECTION,     // UpdateCSectDlg
    VDU_QUERY,             // UpdateObjDlg
    VDU_COLORS,            // UpdateCrampsDlg
    VDU_LAYERS,            // UpdateBlockDlg
    VDU_TRIANGLES,         // UpdateTriQuery
    VDU_DEFECTS,           // UpdateDefectsDlg
    VDU_CONFIG,            // the configuration dialog's fit of the selection
    VDU_COUNT
};
typedef void (*VIEW_DIALOG_UPDATER)(WINDOW* view);
typedef int (*VIEW_CHECKBOX_FUNC)(WINDOW* view);

struct VIEW_EVENT_HOOKS {
    // The view dialog's "Double Buffer" box; null reads as set (its initial state).
    VIEW_CHECKBOX_FUNC doubleBuffer;
    // Its "Extents" box; null reads the view's dialogFlags bit 0x1.
    VIEW_CHECKBOX_FUNC extents;
    // Refresh of one open dialog; called only while vd->dialogs holds it.
    VIEW_DIALOG_UPDATER update[VDU_COUNT];
};
// The hooks in force; the view window and the dialogs fill in their entries.
VIEW_EVENT_HOOKS* ViewEventHooks();

// [SECTION] Events
// The view window's event function; data is the event's record (RECT_LIST* for a
// draw, WE_MOUSE_REC* for the mouse, WE_WHEEL_REC* for the wheel). Returns 1 for the
// wheel (it zooms: each notch up scales by 1.25, down by 1 / 1.25), 0 for every other
// event.
int EF_View(int event, WINDOW* win, void* data);
// Refreshes every open dialog of the view that shows object data.
void UpdateViewDialogs(WINDOW* view);
// Back to idle (no drag, positions -1); used when a view goes away mid-drag.
void ResetViewDrag();
