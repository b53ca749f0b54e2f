// queryobj.h - the view's Query menu and the Query Objects dialog: name, verified
// mark, extents with their sizes, volume and surface area of STL geometry, triangle
// and layer counts of the current object or of all objects ("All"). A BFF object's
// lengths are shown in a unit chosen from a units menu, and the choice is kept in the
// object's units field.
//
// MakeQueryObjDlg returns the dialog unmapped and inserted nowhere; MH_Query shows it
// (inserts, maps, keeps it in the view's dialogs[VDLG_QUERY], remembers where it was
// first made, finds it room among the open dialogs when that place is taken). The
// dialog's close box frees it; its dispose clears the view's slot.
// Depends on: document/query (figures and texts), dlgview, toolkit (windows, text
// displays, menus and the units menu), toolkit/base (units), formats (scene).
#pragma once

#include "document/query.h"
#include "render/viewrec.h"

struct WINDOW;
struct TK_ITEM;

enum { QUERY_OBJECTS_ID = 129, QUERY_CROSS_SECTION_ID = 130, QUERY_TRIANGLES_ID = 131 };

struct QUERY_DLG_DATA {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* name;          // "All" or the object's file name
    WINDOW* verified;      // "stl verified" or blank
    WINDOW* unitsMenu;     // only in a dialog made for a BFF object
    WINDOW* triangles;
    WINDOW* layers;
    WINDOW* size[3];       // "X: ...", "Y: ...", "Z: ..."
    WINDOW* min[3];        // "min: ..."
    WINDOW* max[3];        // "max: ..."
    WINDOW* area;
    WINDOW* volume;
    // The BFF object whose units name the lengths are shown in (the dialog's units
    // field), or null. Checked against the view's list before it is written to.
    OBJ_HEADER* unitsObj;
    bool hasUnitsField;    // lengths of SLI and VEC objects are shown in unitName too
    char unitName[11];     // at most 10 characters
    EXTENTS extents;       // the values shown
};

// Query menu: 129 Query Objects, 130 Cross Section (needs an object), 131 triangle
// query. The view is the item's data, else the window argument.
int MH_Query(int item, WINDOW* view, TK_ITEM* menuItem);
// Shows the figures of the present selection and redraws the dialog.
void UpdateObjDlg(WINDOW* dialog);
