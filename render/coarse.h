// coarse.h - parts drawn while the view moves: coarse levels of each STL object and the
// choice of level that keeps a moving frame within its time budget.
//
// Levels. An STL object of COARSE_MIN_TRIANGLES facets and more gets up to four
// coarse levels (mesh/coarse.h, grids of 128, 64, 32 and 16 cells), each kept only when it
// has fewer than half the facets of the one before. They are built on a worker thread
// of their own, started by the first display draw of the object that finds them
// missing or out of date (the same key as the outline's edge buffers: vertex count,
// address and a sample of the vertices, and the removed and blanked marks), so that
// they are usually ready before the first drag (the worker waits a second before it
// starts, leaving the cores to the first picture; five million facets take about
// another second). Until then a moving frame shows the
// object's box. A level's outline edges go to a line buffer on the graphics side when
// the build is taken in (main thread); its facets stay for flat shading. The worker only reads the vertex array: ForgetSTLOutlineEdges (which
// code resizing or rewriting the vertices calls, and freeing the object does) forgets
// the levels too, waiting for a running build.
//
// Budget. Level 0 is the object itself; level L > 0 the L-th coarse level, or the
// coarsest the object has. One level holds for the whole scene in a frame. A drag's
// first frame takes the finest level whose facets, over all objects, stay under
// COARSE_FIRST_GUESS; then each frame's measured time (NoteMovingFrame, drawing and
// showing) steers: over MovingFrameBudgetMs the next frame is one level coarser, under
// 0.6 of it one level finer unless that level was measured over the budget in this
// drag. Much of a frame's time does not depend on the facets (clearing and showing the
// window: about 18 ms of 1280 x 1024 on the software rasteriser with the machine
// loaded), so a level count per frame would not predict it.
// Depends on: mesh/coarse.h, platform/gfx.h, formats/scene.h, render/viewrec.h.
#pragma once

#include "render/viewrec.h"

constexpr int32_t COARSE_MIN_TRIANGLES = 60000;
constexpr int32_t COARSE_FIRST_GUESS = 8000;
constexpr int COARSE_LEVELS = 4;

// The process-wide default for new views (the view record's dragParts); 1 unless the
// configuration or a start-up switch says otherwise.
extern int drawWhileMovingDefault;
// The time one moving frame may take, milliseconds.
extern double MovingFrameBudgetMs;

// A drag begins: the level comes from the facet counts alone.
void BeginMovingDrag();
// Picks the level for the frame about to be drawn of vd's objects.
void BeginMovingFrame(VIEW_DATA* vd);
// The frame just drawn took ms milliseconds (drawing and showing it).
void NoteMovingFrame(double ms);
// The level the next or current frame draws (0 = the objects themselves).
int MovingLevel();

// Draws obj at the frame's level in the view's draw mode (outlines, or flat shading with
// the light the caller bound); false when nothing fit (levels not built yet, or a draw
// mode without a coarse form): the caller draws the box.
bool DrawSTLObjMoving(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj);
// Starts building obj's levels when missing or out of date (no-op for small objects).
void PrepareSTLCoarse(STL_OBJ* obj);
// Waits for a running build and frees obj's levels (null allowed).
void ForgetSTLCoarse(STL_OBJ* obj);
// For tests and benchmarks: waits for obj's build and returns its number of coarse
// levels (0 for small objects), and the facets of level (1 ..) in *triangles.
int WaitSTLCoarse(STL_OBJ* obj, int level, int32_t* triangles);
