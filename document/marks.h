// marks.h - marks on single triangles of STL objects: triangles picked, marked for
// removal, blanked (left out of the picture and of every later mark), inverted (turned
// at once: B and C swapped, normal negated), by pick or by an axis-aligned region; Reset
// undoes the marks and the inversions, Apply drops the triangles marked removed.
//
// Marks live in the object's mark bytes (MARK_...). doc->marksPending is set while
// removal or inversion marks wait; Apply acts only then and closes up the arrays in
// one pass, recomputing volume and area. Every operation ends in DOC_CHANGED_MARKS,
// with DOC_CHANGED_GEOMETRY where vertices moved or went.
// Depends on: document (xform: derived data), formats (stl objects). No window.
#pragma once

#include <cstdint>

#include "document/document.h"

enum {
    MOD_REMOVE = 1, MOD_BLANK = 2, MOD_INVERT = 3, MOD_UNBLANK = 4, MOD_RESET = 5, MOD_APPLY = 6,
};
enum {  // region test modes
    MOD_BY_PICK = 0, MOD_INCLUSIVE = 1, MOD_EXCLUSIVE = 2,
};

// An axis-aligned box for the region modes.
struct MARK_REGION {
    float min[3];
    float max[3];
};

// Triangles picked over all STL objects.
int GetNumTriSel(const DOCUMENT* doc);
// 1 when the triangle takes part: mode MOD_BY_PICK picked (its selected bit is then
// cleared), MOD_INCLUSIVE all three vertices in the closed box, MOD_EXCLUSIVE no
// vertex strictly inside the open box.
int MarkSelect(uint8_t* mark, const VERTEX* tri, const MARK_REGION* region, int mode);
// op MOD_REMOVE .. MOD_APPLY on every STL object of the document.
void DocModifyTriangles(DOCUMENT* doc, const MARK_REGION* region, int op, int mode);
// Volume (signed, as at load; 0 for parts whose producer gives none) and area summed
// in double.
void RecomputeSTLFigures(STL_OBJ* obj);
// Apply on one object: drops the triangles marked removed, keeps the order of the
// others; volume, area and triangle count follow. The object is marked modified when
// triangles were removed or are inverted. Returns the triangles removed.
int ApplyRemovals(STL_OBJ* obj);
