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
// overlays (vents and drains).
#pragma once

#include <vector>

#include "render/viewrec.h"

struct WINDOW;

constexpr int STL_PICK_BATCH = 1000;       // triangles per pick bracket
constexpr int STL_PICK_BUFFER = 2000;      // 16-bit entries of the pick buffer
constexpr uint8_t STL_HIDDEN_MARKS = MARK_REMOVED | MARK_BLANKED;

void DrawSTLObjVectors(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj);
void DrawSTLObjFlat(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj);
void DrawSTLObjNormals(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj);
// The object's vent and drain openings (overlays), which leaves the holes-only
// display (DF_HOLES_ONLY).
void DrawSTLObjHoles(VIEW_DATA* vd, STL_OBJ* obj);
// Draws triangle t alone (linewidth 2, labels), then leaves hit-triangle mode.
void DrawHitTriangle(VIEW_DATA* vd, STL_OBJ* obj, int triangle);

// mouseX, mouseY: the mouse valuators (bottom-up screen pixels). first: the first STL
// object of this pick (resets the best hit); last: no STL object follows (the best
// hit's mark is toggled, the view enters hit-triangle mode).
void DrawSTLTriPick(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj, int mouseX, int mouseY, char first,
                    char last);
// Picks a vent/drain opening of obj under the mouse and sets DF_HOLES_ONLY. The
// opening hit is kept for TakeDrainPicks: the caller decides what a pick does.
void DrawSTLHolePick(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj, int mouseX, int mouseY, char first,
                     char last);
// An opening hit by a hole pick: the index in obj's drains list.
struct DRAIN_PICK {
    STL_OBJ* obj;
    int index;
};
// The openings hit since the last call (at most one per STL object and pick), in
// the order the objects were picked; the list is emptied.
std::vector<DRAIN_PICK> TakeDrainPicks();

