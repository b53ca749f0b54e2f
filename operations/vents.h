// vents.h - vents and drains: selected horizontal triangles of STL objects become
// circular openings (an upward-facing triangle a vent, a downward-facing one a drain)
// centred on the triangle's centroid; the openings are drawn over the object, picked,
// moved in X and Y, resized, deleted, saved to the object's drain file and opened
// from it. The mesh is not changed. The openings and their edits are the document's
// (document/drains.h); this is the dialog over them. While it is open it keeps the
// document's drain view (document/overlays.h) in step with its boxes; the renderer
// draws the openings from there (render/overlays.h).
//
// A damaged drain file is reported with its line (ERR_VENT_DAMAGED) and the object
// keeps the openings it had.
// Depends on: document (drains), dlgview, toolkit (fields, buttons, check boxes,
// message dialogs, colours), render (overlays).
#pragma once

#include <string>

#include "base/tkerrors.h"
#include "render/overlays.h"
#include "document/drains.h"
#include "render/viewcolor.h"  // VENT_COLOR, DRAIN_COLOR
#include "render/viewrec.h"

struct WINDOW;

enum {
    VENT_CREATE = 2, VENT_RADIUS = 3, DRAIN_RADIUS = 4, VENT_SAVE = 5, VENT_OPEN = 6, VENT_CLEAR = 7,
    VENT_SHOW_UP = 8, VENT_SHOW_DOWN = 9, VENT_X = 10, VENT_Y = 11, VENT_Z = 12,
};

struct VENT_DLG_DATA {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* ventBox;     // "Display Vent Triangles"
    WINDOW* drainBox;    // "Display Drain Triangles"
    WINDOW* createButton, *saveButton, *clearButton, *openButton;
    WINDOW* ventRadiusField, *drainRadiusField;
    WINDOW* xField, *yField, *zField;
    char unitName[4];    // "mm" or "in"
    float x, y, z;
    float ventRadius, drainRadius;
};

// [SECTION] Colours
// Colours: vent and drain, or the ALT_COLOR_FOR_VENT / ALT_COLOR_FOR_DRAIN overrides
// (read once, only when both are set).
uint32_t VentColor();
uint32_t DrainColor();

// [SECTION] Dialog and commands
WINDOW* MakeVentDrainDlg(WINDOW* view, int x, int y);
void set_picked_drain(STL_OBJ* obj, int index, VIEW_DATA* vd);
void clear_vents_drains(WINDOW* dialog, VIEW_DATA* vd);
int open_arg_file(WINDOW* dialog, STL_OBJ* obj);
int create_arg_file(WINDOW* dialog, STL_OBJ* obj);
void create_arg_files(WINDOW* dialog, VIEW_DATA* vd);

// [SECTION] Error codes of the vents and drains module (module 15)
enum { ERR_VENT_DAMAGED = 0x3d0001 };
inline constexpr ERROR_ENTRY VENT_errorTable[] = {
    {0x3c0000, "vents and drains"},
    {0x3d0001, "Damaged drain file, openings kept"},
    {0, nullptr},
};
inline const bool VENT_errorsRegistered = EMF_AddErrorTable(VENT_errorTable);
