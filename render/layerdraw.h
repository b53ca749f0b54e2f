// layerdraw.h - drawing and picking the sliced kinds in the 3D view: SLC contours as
// polylines, SLI and VEC 16-bit vector blocks and BFF float vector blocks as separate
// segments, each at its layer's height times the view's layer scale, limited to the
// visible layer range, to the block type shown alone, to every n-th block (DF_STEP) and
// to the hatch and fill classes the view's DF_HATCH / DF_FILL bits allow; picked
// entries are shown in the highlight colour.
//
// The points of an object are handed to the graphics side once (a retained line
// buffer per object, platform/gfx.h) and every redraw names only the runs to draw, so a
// part of a few hundred thousand contour points redraws at the speed of a vertex
// buffer. The buffer is made again when the object's entries or the layer scale
// change, or when the window was closed; range, step, classes, colours and marks are
// applied at each draw without touching it. Code that rewrites an object's points in
// place calls InvalidateLayerDraw.
//
// Picking (pick modes of DrawView) walks the entries in batches of LAYER_PICK_BATCH
// names, takes the nearest hit entry (smallest depth of its points under the pick
// matrix), toggles its ENTRY_MARK_PICKED mark and keeps the object's markedCount.
// SLC objects are not picked.
// Depends on: platform/gfx.h (line buffers, picking), formats (sliced records),
// render (view record, colours).
#pragma once

#include "formats/sliced.h"
#include "render/viewrec.h"

struct WINDOW;

constexpr int LAYER_PICK_BATCH = 1000;   // entries named per pick bracket
constexpr int LAYER_PICK_BUFFER = 2000;  // 16-bit entries of the name buffer
constexpr int LAYER_PICK_SIZE = 6;       // pixels of the pick region's side

// Block classes of the drawing.
enum { LAYER_CLASS_NONE = 0, LAYER_CLASS_ALWAYS = 1, LAYER_CLASS_HATCH = 2, LAYER_CLASS_FILL = 3 };
// Class of a block code of kind (OBJ_SLI, OBJ_VEC or OBJ_BFF; SLC contours are always
// drawn). SLI and VEC codes are taken without their continuation value (+32), BFF
// codes without BFF_FLAGGED.
int LayerBlockClass(int kind, int code);

// Display drawing of one object inside the matrices DrawView has set.
void DrawSLIObj(WINDOW* win, VIEW_DATA* vd, SLI_OBJ* obj);
void DrawVECObj(WINDOW* win, VIEW_DATA* vd, VEC_OBJ* obj);
void DrawBFFObj(WINDOW* win, VIEW_DATA* vd, BFF_OBJ* obj);
void DrawSLCObj(WINDOW* win, VIEW_DATA* vd, SLC_OBJ* obj);
// Dispatch on the kind (DrawView calls it for every sliced object).
void DrawSlicedObj(WINDOW* win, VIEW_DATA* vd, OBJ_HEADER* obj);

// Layer picks at the mouse position (screen coordinates of the mouse valuators).
void DrawSLILayerPick(WINDOW* win, VIEW_DATA* vd, SLI_OBJ* obj, int mouseX, int mouseY);
void DrawVECLayerPick(WINDOW* win, VIEW_DATA* vd, VEC_OBJ* obj, int mouseX, int mouseY);
void DrawBFFLayerPick(WINDOW* win, VIEW_DATA* vd, BFF_OBJ* obj, int mouseX, int mouseY);
// Dispatch on the kind (DrawView's pick passes); SLC and STL objects are ignored.
void PickSlicedLayer(WINDOW* win, VIEW_DATA* vd, OBJ_HEADER* obj, int mouseX, int mouseY);
// 1 when a layer pick changed a mark since the last call (the caller redraws the view
// and refreshes its dialogs), then 0 until the next such pick.
int TakeLayerPickChange();

// count / 4 separate segments (x1, y1, z) - (x2, y2, z) from consecutive groups of four.
void DrawVectors4(int count, const float* values, float z);

// Forgets the graphics-side copy of obj (its points changed, or it is about to be
// freed); null forgets every copy.
void InvalidateLayerDraw(const OBJ_HEADER* obj);
