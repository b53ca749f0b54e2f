// measuredlg.h - Query > Measure: while it is open, a right click on a part picks a
// point (snapped to the nearest corner or edge within a few pixels, else the face
// point); two picks make a measurement of the chosen kind, "Points" (distance and dX,
// dY, dZ in mm and inches) or "Faces" (the angle between the two facets, and their
// distance when parallel). The snap candidate under the pointer is shown as the
// pointer moves over the view (the view is the toolkit's hover window while the dialog
// is open), also with the right button held; the pick is taken where the button is
// released. The measurements are listed here and drawn in the view until "Clear".
// "Thin walls" colours every facet by its wall thickness (render/overlays.h: the scale
// from the configured machine's minimum wall, 0.5 mm where it is 0, to 3 x it; thinner
// in ThinWallColor), with the count below the minimum, the thinnest wall and the
// scale's legend. The state lives in the document (document/measure.h); the dialog
// turns picking on when it opens and off when it goes, and the list follows the
// document's changes (UpdateMeasureDlg from the dialog table). The view's clicks and
// hovering come through MeasureViewPress / MeasureViewRelease / MeasureViewHover.
// Depends on: document/measure.h, render (overlays: the view's ray), dlgview, toolkit.
#pragma once

#include "render/viewrec.h"

struct WINDOW;

enum { MEASURE_DLG_POINTS = 1, MEASURE_DLG_FACES = 2, MEASURE_DLG_CLEAR = 3, MEASURE_DLG_LIST = 4, MEASURE_DLG_WALLS = 5 };

constexpr int MEASURE_SNAP_PIXELS = 8;  // a corner or edge this close to the pointer takes the pick

// " Measure" at (x, y) in the design space, or null: inserted nowhere, unmapped; the
// caller keeps it in the view's dialogs[VDLG_MEASURE]. The close box frees it.
WINDOW* MakeMeasureDlg(WINDOW* view, int x, int y);
// The list and the mode from the document. Redraws the dialog.
void UpdateMeasureDlg(WINDOW* dialog);

// The view's right button while picking is on (the document's measure record active):
// the snap candidate at interior pixel (x, y) on a press or a move, the pick on the
// release. False when picking is off (the view does its own right click then).
bool MeasureViewPress(VIEW_DATA* vd, int x, int y);
bool MeasureViewRelease(VIEW_DATA* vd, int x, int y);
// The pointer over the view with no button (over: at interior pixel (x, y); else it
// left the view): the snap candidate there, or none. False when picking is off.
bool MeasureViewHover(VIEW_DATA* vd, bool over, int x, int y);
