// overlays.h - what the 3D view draws over the objects from the document's own state
// (document/overlays.h): the section plane, the vent and drain openings with the
// outlines of the triangles they can go on, and the places of one mesh defect kind.
// The pipeline (drawview) calls these directly, whoever set the state: no dialog has
// to be open or to have installed anything.
//
// The plane is a drawing aid: nothing is computed from the geometry beyond its size
// (1.1 x the largest side of the extents, centred on them). CSectPlane gives the
// geometry without drawing.
// Depends on: platform/gfx.h (lines, polygons, pick names), toolkit colours, render
// (view record, viewcolor, refgeom), mesh (defect lists).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "document/drains.h"  // VENT_CIRCLE_POINTS, the circles of the openings
#include "render/viewcolor.h"
#include "render/viewrec.h"

// [SECTION] Section plane
// The plane as drawn: four corners (the outline, in order) and, for the grid, each
// line's two end points. Without solid, lines holds the grid; with it, none.
struct CSECT_PLANE {
    float corner[4][3];
    std::vector<std::array<float, 6>> lines;
};

// Plane geometry for axis ('x', 'y', 'z'), extents e, level and line count.
void CSectPlane(char axis, const EXTENTS* e, float level, int lines, bool solid, CSECT_PLANE* out);
// The document's plane over e, unlit: solid in SectionPlaneColor (render/viewcolor.h),
// the grid in the dialog text colour (SYSCLR[7]); nothing unless it is shown.
void DrawSectionPlane(const DOC_SECTION* s, const EXTENTS* e);

// [SECTION] Vents and drains

// The openings of obj as filled circles (picked ones white, else the vent or drain
// colour) while the document shows them; leaves the holes-only display
// (DF_HOLES_ONLY) in any case.
void DrawDrainOpenings(VIEW_DATA* vd, STL_OBJ* obj);
// Outlines of obj's upward- and downward-facing triangles, as the document asks.
void DrawDrainTriangles(VIEW_DATA* vd, STL_OBJ* obj);
// Each opening of list as a square under the pick name of its list index.
void DrawDrainPickNames(const drain* list);

// [SECTION] Defect marks
extern const VIEW_COLOR DefectItemColor;  // the place shown
extern const VIEW_COLOR DefectKindColor;  // the other places of its kind
// The document's defect places when obj is the marked object, inside obj's modelling
// transformation: edges as segments, facets as outlines, the one shown thicker (and a
// facet filled) in DefectItemColor, the others in DefectKindColor.
void DrawDefectMarks(VIEW_DATA* vd, OBJ_HEADER* obj);

// [SECTION] Measurements
extern const VIEW_COLOR MeasureColor;  // lines, labels and the picked points
extern const VIEW_COLOR MeasureHoverColor;  // the snap candidate and a held first pick
extern const VIEW_COLOR ThinWallColor;  // facets thinner than the minimum wall
// The wall thickness scale: a facet at the minimum wall in WallScaleColors[0], at the
// middle of the scale in [1], at its top (WALL_SCALE_TOP x the minimum) and thicker in
// [2], linear between them; facets without a wall (MESH_NO_WALL: the ray left an open
// part) in NoWallColor. The top is a fixed multiple of the minimum rather than taken
// from the part, so that a colour means the same thickness on every part and after
// every edit; walls beyond it are well clear of the minimum anyway.
extern const VIEW_COLOR WallScaleColors[3];
extern const VIEW_COLOR NoWallColor;
constexpr float WALL_SCALE_TOP = 3.0f;
// The colour of a facet of wall thickness t against the minimum wall (same units):
// ThinWallColor below it, NoWallColor for MESH_NO_WALL (or not a number), else its
// place on the scale. rgb: red, green, blue.
void WallThicknessColor(float t, float minimum, uint8_t rgb[3]);
// The document's measurements (document/measure.h) in scene coordinates: a line and a
// label each, the held first pick ("1") and the snap candidate ("+" a corner, "-" an
// edge, "o" a face point) as glyphs over their points; when the walls are shown, every
// facet of the measured parts filled in WallThicknessColor, unlit, nearest facet in
// front (the z-buffer cleared first: the colours show through other objects like the
// marks do). Called in the display pass after the objects with the view's projection
// and viewing matrices set; with win it keeps them (and the interior's size) for
// MeasureViewRay.
void DrawMeasureMarks(WINDOW* win, VIEW_DATA* vd);
// The ray through pixel (x, y) of the view's interior (top-left, y down) as the last
// display draw projected the scene: origin on the near plane, dir to the far plane
// (scene coordinates). False before the first draw.
bool MeasureViewRay(const VIEW_DATA* vd, int x, int y, float origin[3], float dir[3]);
