// refgeom.h - reference geometry of the 3D view: the coordinate axes with their
// letters, the outline of the configured machine's vat, and the boxes that stand in
// for objects while the view is dragged and carry the pick names of object picking.
//
// Everything is drawn with lines and filled quadrilaterals inside the matrices the
// scene pipeline has set up; colours come from the toolkit's system colours.
// Depends on: platform/gfx.h, toolkit colours (SYSCLR, SETcolor), formats/scene.h
// (EXTENTS, viewConfig).
#pragma once

#include "base/machine.h"
#include "formats/scene.h"

struct WINDOW;

// Axes from (ox, oy, oz), each 1.2 times the side of e along it, with the letters X,
// Y and Z of size 0.05 x the largest side just beyond their ends.
void DrawAxis(const EXTENTS* e, float ox, float oy, float oz);

// The vat box of the configured machine in the configured units: the machine's vat
// (inches) times 25.4 for millimetres; 0 .. 10 on every axis for an unknown machine.
void GetVatBox(const VIEW_CONFIG* cfg, EXTENTS* box);
// Its outline, in SYSCLR[7].
void DrawVat();

// The twelve edges of e (four closed outlines) in the current colour.
void DrawBoundingVolume(WINDOW* win, const EXTENTS* e);
// The six faces of e as filled quadrilaterals in the current colour.
void DrawBoundingSurface(WINDOW* win, const EXTENTS* e);
// The largest of the three side lengths of e.
float GetExtentsRange(const EXTENTS* e);
