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
// Work that belongs to dialogs and modules above this library (the cross-section grid,
// the vent and drain openings, the object-transformation dialog's pivot choice, the
// drawing and picking of sliced layers) is reached through RENDER_HOOKS, which the
// application installs; a hook left null draws nothing.
// Depends on: platform/gfx.h, toolkit (window records, viewport helpers), formats
// (scene records, sliced records), trackball, viewcolor, refgeom, stldraw.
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

// [SECTION] Hooks
struct RENDER_HOOKS {
    // Cross-section dialog (open in vd->dialogs[VDLG_CROSS_SECTION]): draws the grid of
    // its line count, level and axis over e. Called, while the view is not dragged,
    // over the view's bounds when no object is current and over the current object's
    // extents (inside that object's transformation) when one is. Display pass only;
    // it draws unlit, and the pipeline binds the object's light again afterwards.
    void (*drawCSectGrid)(VIEW_DATA* vd, const EXTENTS* e);
    // Vents and drains (the STL draw modes call these): the openings of list, the
    // up/down-facing triangle outlines of the dialog, the openings under their pick
    // names (list index), and the toggle of the opening picked. drawHoles must clear
    // DF_HOLES_ONLY as the vent dialog's drawing does; without a hook the pipeline
    // clears it itself.
    void (*drawHoles)(drain* list, VIEW_DATA* vd);
    void (*drawUpDownTris)(STL_OBJ* obj, VIEW_DATA* vd);
    void (*drawPickHoles)(drain* list);
    void (*setPickedDrain)(STL_OBJ* obj, int index, VIEW_DATA* vd);
    // Sliced data (SLI, VEC, BFF, SLC): display drawing of one object, and layer picking
    // at the mouse position (SLI, VEC, BFF only).
    void (*drawSliced)(WINDOW* win, VIEW_DATA* vd, OBJ_HEADER* obj);
    void (*pickSlicedLayer)(WINDOW* win, VIEW_DATA* vd, OBJ_HEADER* obj, int mouseX, int mouseY);
    // Marks over one object (the defects dialog's offending edges and facets), display
    // mode only: called for every object drawn, after the whole scene, inside the
    // object's modelling transformation, unlit and with the z-buffer off so that they
    // show through the part and are not covered by objects drawn later.
    void (*drawObjectMarks)(VIEW_DATA* vd, OBJ_HEADER* obj);
};

// Copies hooks in (null clears them all).
void SetRenderHooks(const RENDER_HOOKS* hooks);
// Takes only the non-null fields of hooks, so that each module installs its own.
void MergeRenderHooks(const RENDER_HOOKS* hooks);
const RENDER_HOOKS* GetRenderHooks();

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
