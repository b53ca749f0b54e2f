// stldraw.h - the STL display modes and STL picking of the 3D view.
//
// Called by the scene pipeline (drawview) inside the matrices it has set up: triangle
// outlines (every triangleStep-th with DF_STEP), lit flat-shaded faces through the
// graphics layer's triangle-array fast path, facet normals with centre spokes, the
// selected triangles outlined in the highlight colour with their corner labels "(A)",
// "(B)", "(C)", and the just-picked triangle shown alone for one redraw.
// Triangle picking runs in batches of STL_PICK_BATCH names so that the pick buffer
// cannot overflow; the hit vertex nearest the viewer decides, across all STL objects
// of one pick (the state is kept between the per-object calls of one DrawView).
// Triangles marked removed (0x2) or blanked (0x8) are neither filled nor picked.
// Depends on: platform/gfx.h, toolkit colours, formats/scene.h, viewcolor, refgeom,
// drawview (hooks).
#pragma once

#include "render/viewrec.h"

struct WINDOW;

constexpr int STL_PICK_BATCH = 1000;       // triangles per pick bracket
constexpr int STL_PICK_BUFFER = 2000;      // 16-bit entries of the pick buffer
constexpr uint8_t STL_HIDDEN_MARKS = MARK_REMOVED | MARK_BLANKED;

void DrawSTLObjVectors(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj);
void DrawSTLObjFlat(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj);
void DrawSTLObjNormals(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj);
// The object's vent and drain openings (through the vent hooks), which leaves the
// holes-only display (DF_HOLES_ONLY).
void DrawSTLObjHoles(VIEW_DATA* vd, STL_OBJ* obj);
// Draws triangle t alone (linewidth 2, labels), then leaves hit-triangle mode.
void DrawHitTriangle(VIEW_DATA* vd, STL_OBJ* obj, int triangle);

// mouseX, mouseY: the mouse valuators (bottom-up screen pixels). first: the first STL
// object of this pick (resets the best hit); last: no STL object follows (the best
// hit's mark is toggled, the view enters hit-triangle mode).
void DrawSTLTriPick(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj, int mouseX, int mouseY, char first,
                    char last);
// Picks a vent/drain opening of obj under the mouse (through the vent hooks) and sets
// DF_HOLES_ONLY.
void DrawSTLHolePick(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj, int mouseX, int mouseY, char first,
                     char last);

