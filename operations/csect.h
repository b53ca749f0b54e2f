// csect.h - the Cross Section dialog and the section plane it places in the scene: a
// plane perpendicular to X, Y or Z at the level of the dialog's slider, drawn as an
// outline filled with a grid of lines or as one solid square, over all objects
// ("All", the view's bounds) or over the current object's extents.
//
// The plane is a drawing aid: nothing is computed from the geometry beyond its size
// (1.1 x the largest side of the extents, centred on them). CSectPlane gives the
// geometry without drawing; DrawCSectGrid draws it. The renderer reaches the drawing
// through its cross-section hook, which InstallCSectHooks sets.
// Depends on: dlgview, toolkit (slider, fields, check boxes, menu button, colours),
// render (hooks, GetExtentsRange), platform/gfx.h (lines, polygons).
#pragma once

#include <array>
#include <vector>

#include "render/viewrec.h"

struct WINDOW;

enum {
    CSECT_AXIS_X = 1, CSECT_AXIS_Y = 2, CSECT_AXIS_Z = 3,
    CSECT_LEVEL = 10, CSECT_LINES = 11, CSECT_SOLID = 12, CSECT_ONOFF = 13,
};
constexpr int CSECT_LINES_MIN = 10, CSECT_LINES_MAX = 1000;

struct CSECT_DLG_DATA {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* level;     // "Level" slider: its value is the plane's position
    WINDOW* name;      // "All" or the current object's file name
    WINDOW* lines;     // "Lines" field
    WINDOW* onOff;     // "On / Off"
    WINDOW* solid;     // "Solid plane"
    WINDOW* axisMenu;
    int16_t linesValue;  // grid divisions, 10..1000
    char axis;           // 'x', 'y' or 'z'
    float levelValue;    // the slider's variable
};

// The plane as drawn: four corners (the outline, in order) and, for the grid, each
// line's two end points. Without solid, lines holds the grid; with it, none.
struct CSECT_PLANE {
    float corner[4][3];
    std::vector<std::array<float, 6>> lines;
};

// Plane geometry for axis ('x', 'y', 'z'), extents e, level and line count.
void CSectPlane(char axis, const EXTENTS* e, float level, int lines, bool solid, CSECT_PLANE* out);

WINDOW* MakeQueryCSectDlg(WINDOW* view, int x, int y);
void UpdateCSectDlg(WINDOW* dialog);
int GetCSectLines(WINDOW* dialog);
char GetCSectAxis(WINDOW* dialog);
float GetCSectLevel(WINDOW* dialog);
// Nothing unless the dialog's "On / Off" is checked.
void DrawCSectGrid(WINDOW* dialog, char axis, const EXTENTS* ext, float level, short lines);
// The renderer's cross-section hook (leaves its other hooks alone).
void InstallCSectHooks();
