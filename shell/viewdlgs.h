// viewdlgs.h - the two standing dialogs beside the view window: the viewing
// transformation (preset orientations, display modes, Reset of pan and zoom) and the
// configuration (machine, units, vat size and outline, snap origin).
//
// The makers build the dialog in the 1280 x 1024 design space and return it unmapped
// and inserted nowhere: the caller adds it (AddWindow), maps it and keeps it in the
// view's dialogs[] (VDLG_VIEW_TRANSFORM, VDLG_CONFIG). Their close box only hides
// them; disposing of one clears the view's slot. The view dialog's "Extents" and
// "Double Buffer" boxes write the view's dragExtents and dragDoubleBuffer, which the
// view's drags read.
// Depends on: toolkit (windows, check boxes, buttons, text fields and displays, menu
// buttons), render (trackball), viewwin (ResetZooms), operations (dlgview), formats
// (scene, viewConfig).
#pragma once

#include <string>
#include <vector>

#include "base/machine.h"
#include "render/viewrec.h"
struct WINDOW;

// [SECTION] Viewing transformation
// Callback ids of the view dialog's controls.
enum {
    VD_RESET = 8, VD_HATCH = 11, VD_FILL = 12, VD_FLAT = 13, VD_PERSPECTIVE = 14, VD_FRONT = 15, VD_REAR = 16,
    VD_TOP = 17, VD_BOTTOM = 18, VD_LEFT = 19, VD_RIGHT = 20, VD_ISO = 21, VD_TRI = 22, VD_STEP = 23,
    VD_EXTENTS = 24, VD_RESOLUTION = 25, VD_NORMALS = 26, VD_DOUBLEBUF = 29, VD_MOVING_PARTS = 30,
};

struct CHANGE_DLG {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* resolution;    // check box: every n-th triangle (DF_STEP)
    WINDOW* step;          // text field 1 ... 999: the view's triangleStep
    WINDOW* extents;       // "Extents"
    WINDOW* perspective;   // "Perspective"
    WINDOW* normals;       // "Normals"
    WINDOW* flat;          // "Flat shade"
    WINDOW* doubleBuffer;  // "Double Buffer", read by the view's drags
    WINDOW* hatch;         // "Hatch"
    WINDOW* fill;          // "Fill"
    WINDOW* movingParts;   // "Draw parts while moving": the view's dragParts
};

// " Viewing Transformation", 300 x 494 at (x, y) in the design space, or null.
WINDOW* MakeChangeDlg(WINDOW* view, int x, int y);

// What the dialog's preset buttons and "Flat shade" box do to a view, for callers
// without the dialog (kelmo -snapshot). The preset is named by its button label in
// any case ("top", "Iso", ...): 0, or 1 for an unknown name (nothing changed); a null
// vd only checks the name.
int ApplyPresetView(VIEW_DATA* vd, const char* name);
// The preset labels, space-separated ("Top Bottom Front ...").
const char* PresetViewNames();
// Flat shading with back faces culled (on), or outlines (off).
void SetFlatShade(VIEW_DATA* vd, bool on);

// [SECTION] Configuration
enum { CFG_UNITS_IN = 1, CFG_UNITS_MM = 2, CFG_VAT = 3, CFG_SNAP = 4, CFG_SNAP_X = 5, CFG_SNAP_Y = 6, CFG_SNAP_Z = 7 };

constexpr int CONFIG_FIT_LINES = 7;

struct CONFIG_DLG {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* machine;       // menu button "KE" ... "KA" (ids: the machine codes)
    WINDOW* units;         // units menu "in" / "mm"
    WINDOW* vat[3];        // the vat-size texts of viewConfig
    WINDOW* vatDisplay;    // "Vat display"
    WINDOW* snap[3];       // snap origin X, Y, Z, -10000 ... 10000
    WINDOW* snapToOrigin;  // "Snap to origin"
    WINDOW* fitName;       // "Fit of All:" or "Fit of <object>:"
    WINDOW* fit[CONFIG_FIT_LINES];  // the fit and the units hint, wrapped to the width
};

// " Configuration", 210 x 625 at (x, y) in the design space, or null. Sets the snap
// origin to (0, 0, 0). Below the settings it shows how the current object (or, under
// "All", the view's bounds) fits the vats (VatFitText, then UnitsHintText when there
// is a hint), wrapped at spaces over CONFIG_FIT_LINES lines.
WINDOW* MakeConfigDlg(WINDOW* view, int x, int y);
// Shows the fit again: after a change of the selection, the objects, the machine or
// the units. Redraws the lines.
void UpdateConfigFit(WINDOW* dialog);
// Splits text at spaces into lines of at most width design pixels in font (a word
// longer than the width gets a line of its own); at most maxLines, the last one
// ending in "..." when the text did not fit.
std::vector<std::string> WrapDesignText(const std::string& text, int font, int width, int maxLines);
