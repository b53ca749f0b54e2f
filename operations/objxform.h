// objxform.h - the Object Transformation dialog: its widgets turn into the document's
// transform edits (document/xform.h), and its Apply and File > Save bake through
// BakeViewObjects with the messages a front end owes the user.
//
// The dialog keeps no state of its own that the document holds: the edited record, the
// pivot rule ("Center of Ext.") and the mirror signs are read back from the document
// when it is refreshed, which the view does on every change the document reports.
//
// Saving writes every pending STL object with WriteBinarySTL and every SLC object with
// SaveSLCObj, both of which replace the file only once the new one is complete
// (base/safewrite.h). A failed write leaves the object modified.
// Depends on: document (xform), render (view record), toolkit (windows, sliders,
// fields, check boxes, buttons, message dialog), dlgview.
#pragma once

#include <string>
#include <vector>

#include "document/xform.h"
#include "render/viewrec.h"

struct WINDOW;
struct SLC_OBJ;

// Widget identifiers of the dialog (the callback's id).
enum {
    OXF_TRANSLATE_X = 1, OXF_TRANSLATE_Y = 2, OXF_TRANSLATE_Z = 3,
    OXF_ROTATE_X = 4, OXF_ROTATE_Y = 5, OXF_ROTATE_Z = 6,
    OXF_MIRROR_YZ = 8, OXF_MIRROR_XZ = 9, OXF_MIRROR_XY = 10,
    OXF_ORIGIN_X = 11, OXF_ORIGIN_Y = 12, OXF_ORIGIN_Z = 13, OXF_CENTRE = 14,
    OXF_SCALE_X = 15, OXF_SCALE_Y = 16, OXF_SCALE_Z = 17, OXF_ALL_AXES = 18,
    OXF_INCH_TO_MM = 19, OXF_MM_TO_INCH = 20,
    OXF_RESET = 21, OXF_REFRESH = 22, OXF_APPLY = 23,
};
// [SECTION] Apply and save
// Apply (write 0) or File > Save (write 1) with the messages; the view follows through
// the document's change signal. 0 done, 1 stopped by an SLC object with X/Y rotation.
int SaveViewObjects(WINDOW* view, int write);

// [SECTION] The dialog
// " Object Transformation", 510 x 530, or null when the view's first object is neither
// STL nor SLC. Sets the edited record's origin to 0 and scale to 1.
WINDOW* MakeOrientDlg(WINDOW* view, int x, int y);
// One widget's action: id from the table above, text the edit text of a field (null
// for the other widgets).
int CB_OrientObj(int id, WINDOW* dialog, const char* text);
void UpdateOrientDlgParameters(WINDOW* dialog);
// The dialog's edited record (tests), or null.
TRANSFORM* OrientEditedTransform(WINDOW* dialog);
