// csect.h - the Cross Section dialog and the section plane it places in the scene: a
// plane perpendicular to X, Y or Z at the level of the dialog's slider, drawn as an
// outline filled with a grid of lines or as one solid square, over all objects
// ("All", the view's bounds) or over the current object's extents.
//
// The dialog keeps the document's section record (document/overlays.h) in step with
// its controls while it is open and clears "shown" when it goes; the renderer draws
// the plane from that record (render/overlays.h, which also has its geometry).
// Depends on: dlgview, toolkit (slider, fields, check boxes, menu button, colours),
// render (overlays: the plane's geometry).
#pragma once

#include "render/overlays.h"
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

WINDOW* MakeQueryCSectDlg(WINDOW* view, int x, int y);
void UpdateCSectDlg(WINDOW* dialog);
int GetCSectLines(WINDOW* dialog);
char GetCSectAxis(WINDOW* dialog);
float GetCSectLevel(WINDOW* dialog);
