// copyobj.h - the Object Copy dialog: its Copy button copies the view's current STL
// or SLC object by the typed offset (document/copy.h), its Clear button deletes the
// current object.
//
// One copy dialog exists at a time in the whole program. The object list changes are
// the document's: the view follows them through its change signal.
// Depends on: document (copy, xform), toolkit (fields, buttons, text display, message
// dialog), dlgview.
#pragma once

#include <string>

#include "document/copy.h"
#include "render/viewrec.h"

struct WINDOW;
struct SLC_OBJ;

enum { COPY_X = 1, COPY_Y = 2, COPY_Z = 3, COPY_COPY = 21, COPY_RESET = 22, COPY_CLEAR = 23 };

// [SECTION] The dialog
// " Object Copy", 510 x 300, or null when the view's first object is neither STL nor SLC.
WINDOW* MakeCopyDlg(WINDOW* view, int x, int y);
// Shows the current object's file name or "None".
void UpdateCopyDlgParameters(WINDOW* dialog);
// One widget's action (tests drive the dialog through it).
int CB_CopyObj(int id, WINDOW* dialog, const char* text);
