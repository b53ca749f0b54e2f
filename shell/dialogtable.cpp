// dialogtable.cpp - the view's dialogs: the table, opening, refreshing, closing.
#include "shell/dialogtable.h"

#include "operations/colordlg.h"
#include "operations/copyobj.h"
#include "operations/csect.h"
#include "operations/defectsdlg.h"
#include "operations/layerreport.h"
#include "operations/layersdlg.h"
#include "operations/measuredlg.h"
#include "operations/objxform.h"
#include "operations/queryobj.h"
#include "operations/repairdlg.h"
#include "operations/triangles.h"
#include "operations/vents.h"
#include "shell/viewdlgs.h"
#include "shell/viewwin.h"
#include "toolkit/placement.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// [SECTION] The table
// clang-format off
const VIEW_DIALOG_ROW viewDialogTable[] = {
//   id                     name              menu                  maker              x     y    placeOf                flags                                excludes               refresh                    onEmpty
    {VDLG_OBJECT_TRANSFORM, "Transformation", MID_OBJECT_TRANSFORM, MakeOrientDlg,     755,  465, VDLG_OBJECT_TRANSFORM, 0,                                   VDLG_COPY,             UpdateOrientDlgParameters, VDE_CLOSE_SHOWN},
    {VDLG_COPY,             "Copy",           MID_COPY,             MakeCopyDlg,       970,  465, VDLG_COPY,             0,                                   VDLG_OBJECT_TRANSFORM, UpdateCopyDlgParameters,   VDE_CLOSE_SHOWN},
    {VDLG_CROSS_SECTION,    "Cross Section",  MID_CROSS_SECTION,    nullptr,           -1,   -1,  VDLG_CROSS_SECTION,    0,                                   -1,                    UpdateCSectDlg,            VDE_CLOSE},
    {VDLG_QUERY,            "Objects",        MID_QUERY_OBJECTS,    nullptr,           -1,   -1,  VDLG_QUERY,            0,                                   -1,                    UpdateObjDlg,              VDE_CLOSE},
    {VDLG_COLORS,           "Colors",         MID_COLORS,           MakeColorDlg,      1000, 610, VDLG_COLORS,           0,                                   -1,                    UpdateCrampsDlg,           VDE_CLOSE_SHOWN},
    {VDLG_LAYERS,           "Layers",         MID_LAYERS,           MakeBlockDlg,      805,  420, VDLG_MODIFY,           0,                                   -1,                    UpdateBlockDlg,            VDE_CLOSE_SHOWN},
    {VDLG_TRIANGLES,        "Triangles",      MID_TRIANGLES,        nullptr,           -1,   -1,  VDLG_TRIANGLES,        0,                                   -1,                    UpdateTriQuery,            VDE_CLOSE},
    {VDLG_DEFECTS,          "Defects",        MID_DEFECTS,          MakeDefectsDlg,    735,  600, VDLG_DEFECTS,          VDF_NEEDS_OBJECTS,                   -1,                    UpdateDefectsDlg,          VDE_CLOSE},
    {VDLG_CONFIG,           "Configuration",  MID_CONFIG,           MakeConfigDlg,     755,  1,   VDLG_CONFIG,           0,                                   -1,                    UpdateConfigFit,           VDE_KEEP},
    {VDLG_LIGHT,            "Light Position", MID_LIGHT,            MakeLightDlg,      805,  630, VDLG_LIGHT,            VDF_NEEDS_OBJECTS | VDF_UNMAPPED,    -1,                    nullptr,                   VDE_HIDE_SHOWN},
    {VDLG_VIEW_TRANSFORM,   "View",           MID_VIEW_TRANSFORM,   MakeChangeDlg,     970,  1,   VDLG_VIEW_TRANSFORM,   0,                                   -1,                    nullptr,                   VDE_KEEP},
    {VDLG_VENTS,            "Vents & Drains", MID_VENTS,            MakeVentDrainDlg,  733,  465, VDLG_VENTS,            VDF_REDRAW_VIEW,                     -1,                    nullptr,                   VDE_CLOSE_SHOWN},
    {VDLG_MODIFY,           "Modify",         MID_MODIFY,           MakeModifyDlg,     750,  530, VDLG_MODIFY,           0,                                   -1,                    nullptr,                   VDE_CLOSE},
    {VDLG_REPAIR,           "Repair",         MID_REPAIR,           MakeRepairDlg,     735,  300, VDLG_REPAIR,           VDF_NEEDS_OBJECTS,                   -1,                    UpdateRepairDlg,           VDE_CLOSE},
    {VDLG_LAYER_REPORT,     "Layer Report",   MID_LAYER_REPORT,     MakeLayerReportDlg, 740, 420, VDLG_LAYER_REPORT,     VDF_NEEDS_OBJECTS,                   -1,                    UpdateLayerReportDlg,      VDE_CLOSE},
    {VDLG_MEASURE,          "Measure",        MID_MEASURE,          MakeMeasureDlg,    715,  560, VDLG_MEASURE,          VDF_NEEDS_OBJECTS,                   -1,                    UpdateMeasureDlg,          VDE_CLOSE},
};
// clang-format on

const VIEW_DIALOG_ROW* ViewDialogRow(int id) {
    // Searches the table row by row for the id; an id with no row gives null, which makes every
    // caller below do nothing.
    for (const VIEW_DIALOG_ROW& r : viewDialogTable)
        if (r.id == id) return &r;
    return nullptr;
}

// A menuId of 0 never matches, so rows whose menuId is 0 (no entry) can't be found through it.
const VIEW_DIALOG_ROW* ViewDialogRowOfMenu(int menuId) {
    for (const VIEW_DIALOG_ROW& r : viewDialogTable)
        if (menuId != 0 && r.menuId == menuId) return &r;
    return nullptr;
}

// [SECTION] Opening
static VIEW_DATA* ViewDataOf(WINDOW* view) { return view ? static_cast<VIEW_DATA*>(view->userData) : nullptr; }

// Where each dialog was first shown, or last moved by the user (screen position,
// process-wide).
struct DIALOG_PLACE {
    // False until the slot's dialog is first made or moved; until then the row's own x, y are
    // used.
    bool known;  // shown once
    int x, y;
    bool moved;  // x, y is where the user left it: kept unless off screen or hiding one
};
// Indexed by a row's placeOf, not its id, and shared by every view: the Layers row uses
// VDLG_MODIFY's entry, so Layers and Modify open at one remembered spot.
static DIALOG_PLACE places[VIEW_DIALOGS];

// A dialog hidden by its close box (WinClosed) or unmapped counts as not shown.
static bool Shown(WINDOW* dlg) { return dlg && (dlg->state & WS_MAPPED) && !WinClosed(dlg); }

WINDOW* OpenViewDialog(WINDOW* view, int id) {
    VIEW_DATA* vd = ViewDataOf(view);
    const VIEW_DIALOG_ROW* row = ViewDialogRow(id);
    // Rows with no maker (the Query dialogs) are refused here, even when their window already
    // exists.
    if (!vd || !row || !row->make) return nullptr;
    if ((row->flags & VDF_NEEDS_OBJECTS) && vd->objectCount == 0) return nullptr;
    if (row->excludes >= 0) {
        // Dialogs that exclude each other: the one shown makes way.
        WINDOW* other = vd->dialogs[row->excludes];
        // Only a shown excluded dialog is freed and its slot cleared; a hidden one stays in its
        // slot. For example, opening Copy while Transformation is shown deletes Transformation.
        if (Shown(other)) {
            vd->dialogs[row->excludes] = nullptr;
            DeleteWindow(other, 1);
        }
    }
    DIALOG_PLACE& place = places[row->placeOf];
    WINDOW* dlg = vd->dialogs[id];
    if (dlg) {
        // Offset from the dialog's current frame back to its remembered place. For example, place
        // (970, 465) and frame (980, 470) give dx -10, dy -5; nothing moves when the place is
        // unknown or the offset is zero.
        const int dx = place.x - dlg->frame.x, dy = place.y - dlg->frame.y;
        if (place.known && (dx || dy)) UpdateExposedArea(dlg, dx, dy, 0, 0, 1);
        // Raised first, then given a free spot among the view's dialogs, keeping the remembered
        // place when place.moved says the user chose it.
        MakeTopSibling(dlg);
        PlaceDialog(dlg, vd->dialogs, VIEW_DIALOGS, view, place.moved);
        MapWindow(dlg);
    } else {
        // A dialog freed earlier, or first made in another view, is made again at the remembered
        // place rather than the row's position.
        const int x = place.known ? place.x : row->x, y = place.known ? place.y : row->y;
        dlg = row->make(view, x, y);
        if (!dlg) return nullptr;
        AddWindow(dlg);
        vd->dialogs[id] = dlg;
        // The usual place is the one it was made at, wherever it is shown this time.
        if (!place.known) place = DIALOG_PLACE{true, dlg->frame.x, dlg->frame.y, false};
        // A VDF_UNMAPPED dialog is made and stored but not placed or mapped; the next call takes
        // the branch above and shows it.
        if (!(row->flags & VDF_UNMAPPED)) {
            PlaceDialog(dlg, vd->dialogs, VIEW_DIALOGS, view, place.moved);
            MapWindow(dlg);
        }
    }
    // The view is redrawn only when it has visible rectangles; vd being non-null already implies
    // view is non-null.
    if ((row->flags & VDF_REDRAW_VIEW) && view->visRects) DrawWindow(view, 1, view->visRects);
    return dlg;
}

// Marks the place as moved, so later opens keep it. Every row whose slot holds the window updates
// the entry of its placeOf, so moving Layers sets Modify's place too.
void RememberDialogMove(WINDOW* view, WINDOW* moved) {
    VIEW_DATA* vd = ViewDataOf(view);
    if (!vd || !moved) return;
    for (const VIEW_DIALOG_ROW& r : viewDialogTable)
        if (vd->dialogs[r.id] == moved) places[r.placeOf] = DIALOG_PLACE{true, moved->frame.x, moved->frame.y, true};
}

// Hidden or closed dialogs are skipped; the shown ones are placed in table order.
void KeepViewDialogsApart(WINDOW* view) {
    VIEW_DATA* vd = ViewDataOf(view);
    if (!vd) return;
    for (const VIEW_DIALOG_ROW& r : viewDialogTable)
        if (Shown(vd->dialogs[r.id])) PlaceDialog(vd->dialogs[r.id], vd->dialogs, VIEW_DIALOGS, view);
}

// [SECTION] Refreshing and closing
void UpdateViewDialogs(WINDOW* view) {
    // Refreshes every dialog whose slot is filled, hidden ones included, since Shown is not
    // checked.
    VIEW_DATA* vd = ViewDataOf(view);
    if (!vd) return;
    for (const VIEW_DIALOG_ROW& r : viewDialogTable)
        if (r.refresh && vd->dialogs[r.id]) r.refresh(vd->dialogs[r.id]);
}

void RefreshViewDialog(WINDOW* view, int id) {
    VIEW_DATA* vd = ViewDataOf(view);
    const VIEW_DIALOG_ROW* row = ViewDialogRow(id);
    // Does nothing when the slot is empty or the row has no refresh.
    if (vd && row && row->refresh && vd->dialogs[id]) row->refresh(vd->dialogs[id]);
}

// Trace of each onEmpty value: KEEP leaves the dialog alone, CLOSE frees it always, CLOSE_SHOWN
// frees it unless it was already closed by its close box, and HIDE_SHOWN hides it unless it is
// already closed.
void CloseViewDialogsOnEmpty(WINDOW* view) {
    VIEW_DATA* vd = ViewDataOf(view);
    if (!vd) return;
    for (const VIEW_DIALOG_ROW& r : viewDialogTable) {
        WINDOW* dlg = vd->dialogs[r.id];
        if (!dlg || r.onEmpty == VDE_KEEP) continue;
        // Past this point, a dialog already hidden by its close box is touched only when the row
        // says VDE_CLOSE.
        if (r.onEmpty != VDE_CLOSE && WinClosed(dlg)) continue;
        if (r.onEmpty == VDE_HIDE_SHOWN) {
            // Hidden with the record kept in its slot, so the next open maps the same window
            // again.
            CloseWindow(dlg, 0);
            continue;
        }
        // The slot is cleared before the window is deleted, so no later lookup finds the freed
        // window and the next open makes a new one.
        vd->dialogs[r.id] = nullptr;
        DeleteWindow(dlg, 1);
    }
}
