// drawview.h - the scene pipeline of the 3D view: viewport and clipping, z-buffer,
// the projection sized to the scene, the view's trackball rotation, zoom and pan,
// then every object under the scene's and its own modelling transformation, drawn in
// the display mode the view's flags select, or drawn for picking.
//
// DrawView modes: VIEW_DRAW_DISPLAY (z-buffer on, projection and viewing matrices kept
// apart for lighting), VIEW_DRAW_PICK_OBJECT (each object's bounding surface under the
// pick name = its list index; the caller holds the pick bracket), VIEW_DRAW_PICK_TRIANGLE
// and VIEW_DRAW_PICK_HOLE (STL triangle and vent/drain picking at the mouse valuators,
// layer picking for the sliced kinds).
//
// What is drawn over the objects (the section plane, vents and drains, defect marks)
// comes from the document's own state through render/overlays.h; the sliced kinds are
// drawn and picked by layerdraw. Both are called directly, and the pivot rule is the
// document's (pivotAtCentre).
// Depends on: platform/gfx.h, toolkit (window records, viewport helpers), formats
// (scene records, sliced records), trackball, viewcolor, refgeom, stldraw, layerdraw,
// overlays.
#pragma once

#include "render/viewrec.h"

struct WINDOW;
struct RECT_LIST;

enum {
    VIEW_DRAW_DISPLAY = 0,
    VIEW_DRAW_PICK_OBJECT = 1,
    VIEW_DRAW_PICK_TRIANGLE = 2,
    VIEW_DRAW_PICK_HOLE = 3,
};

// [SECTION] Pipeline
// clip: one rectangle in root coordinates, or null for the whole interior. With no
// window the whole program window is the interior (tests, benchmarks). Draws nothing
// for an empty view. Restores the caller's viewport, mask and 2D matrix afterwards and
// leaves single-matrix mode with the z-buffer off.
void DrawView(WINDOW* win, VIEW_DATA* vd, const RECT_LIST* clip, int mode);
// Projection and viewing distance from the view's bounds (bounds must be current).
void SetupViewVolume(VIEW_DATA* vd, int mode);
// Multiplies a modelling transformation onto the current matrix: translation, then
// about the pivot scale and rotations (x first, then y, then z).
void TransformMatrix(const TRANSFORM* t, const EXTENTS* e, VIEW_DATA* vd);
// The view's own matrix (the "1" tells it from the objects' TransformMatrix): multiplies
// the view's translation, scale and trackball rotation, the last two about the centre of
// the scene's bounds.
void TransformMatrix1(VIEW_DATA* vd);
// translate(sign x the centre of the view's bounds); sign is +1 or -1.
void TransCenterOfExtents(VIEW_DATA* vd, int sign);
// Depth test on (cleared range from the hardware's z limits) and back faces culled when
// the view's DF_BACKFACE flag asks for it; SetZBufOff undoes both.
void SetZBufOn(VIEW_DATA* vd);
void SetZBufOff(VIEW_DATA* vd);

// Radius the view volume is sized to: 1.1 x the largest side of the bounds, or 1 for
// bounds without extent (a single point).
float ViewVolumeRadius(const VIEW_DATA* vd);
