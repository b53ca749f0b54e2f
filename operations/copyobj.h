// copyobj.h - the Object Copy dialog: duplicates the view's current STL or SLC object,
// moved by a typed offset, under the next free name (part.stl -> part_1.stl, ...),
// baked at once so it saves like any modified object; its Clear button deletes the
// current object.
//
// One copy dialog exists at a time in the whole program. The object list changes go
// through the shell's hooks (objxform.h: OBJECT_OPS_HOOKS), so the Select menu and
// the menus follow them.
// Depends on: objxform (matrices, baking, extents, hooks), partfiles (drains),
// formats (scene, sliced), toolkit (fields, buttons, text display, message dialog),
// dlgview.
#pragma once

#include <string>

#include "render/viewrec.h"

struct WINDOW;
struct SLC_OBJ;

enum { COPY_X = 1, COPY_Y = 2, COPY_Z = 3, COPY_COPY = 21, COPY_RESET = 22, COPY_CLEAR = 23 };

// [SECTION] Names
// The next free name for a copy of obj: base + "_" + k + extension, k from the number
// the name ends in (or 1) up to 99, free on disk (under the object's directory when
// the name is relative) and among the view's objects. Writes it into the object's
// name and path and returns 1; 0 when none is free (the name stays).
// Only the file name part is lower-cased: the folders above it are kept as they are.
int nextname(VIEW_DATA* vd, OBJ_HEADER* obj, const char* extension);
// The candidate name nextname starts from, for tests: the base ("dir/part") and the
// first number; false when the name has no usable base.
bool CopyNameBase(const std::string& name, const char* extension, std::string* base, int* first);

// [SECTION] Cloning
// Each adds the copy to the view (current, baked, modified) and returns it, or null
// when the view refused it. view (may be null) shows the SLC rotation message.
STL_OBJ* CloneSTLObject(VIEW_DATA* vd, WINDOW* view, STL_OBJ* source, const TRANSFORM* offset);
// *refused is set when the copy stayed un-baked because of an X/Y rotation.
SLC_OBJ* CloneSLCObject(VIEW_DATA* vd, WINDOW* view, SLC_OBJ* source, const TRANSFORM* offset, bool* refused);
// 0, or 1 when an SLC copy was refused its baking. Nothing without a current STL or
// SLC object.
int CloneCurrentObject(VIEW_DATA* vd, WINDOW* view, const TRANSFORM* offset);

// [SECTION] The dialog
// " Object Copy", 510 x 300, or null when the view's first object is neither STL nor SLC.
WINDOW* MakeCopyDlg(WINDOW* view, int x, int y);
// Shows the current object's file name or "None".
void UpdateCopyDlgParameters(WINDOW* dialog);
// One widget's action (tests drive the dialog through it).
int CB_CopyObj(int id, WINDOW* dialog, const char* text);
