// vents.h - vents and drains: selected horizontal triangles of STL objects become
// circular openings (an upward-facing triangle a vent, a downward-facing one a drain)
// centred on the triangle's centroid; the openings are drawn over the object, picked,
// moved in X and Y, resized, deleted, saved to the object's drain file and opened
// from it. The mesh is not changed. While the dialog is open it keeps the document's
// drain view (document/overlays.h) in step with its boxes; the renderer draws the
// openings from there (render/overlays.h).
//
// The drain file is written whole through SafeWriteFile. Opening reads the whole
// file first and checks every record: a damaged file (a value that is not a number,
// a record cut short, a non-finite value or a radius not above 0) is reported with
// its line and the object keeps the openings it had.
// Depends on: dlgview, partfiles/drains, base/safewrite, toolkit (fields, buttons,
// check boxes, message dialogs, colours), render (overlays).
#pragma once

#include <string>

#include "base/tkerrors.h"
#include "render/overlays.h"   // the openings' circles, VENT_CIRCLE_POINTS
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

// [SECTION] Logic (no windows)
// Radii of new openings: "VENT" / "DRAIN" from the environment when they hold a
// number, else 0.8 / 1.6 for mm and 0.031 / 0.062 for inches.
void DefaultRadii(bool inches, float* vent, float* drain);
// |nz - 1| < 2e-6 faces up, |nz + 1| < 2e-6 faces down.
bool FacesUp(float nz);
bool FacesDown(float nz);
// Openings for the selected horizontal triangles of obj, appended to *list.
void makeholes(STL_OBJ* obj, drain** list, float ventRadius, float drainRadius);
// makeholes on every STL object of the view, then the selection of each is cleared
// (selections are per object, so the current object does not narrow it).
void CreateHoles(VIEW_DATA* vd, float ventRadius, float drainRadius);
int num_picked(const drain* list);
void set_picked_pos(drain* list, float value, int isX);
void changeradius(drain* list, float radius, int isVent);
void deletepickedholes(drain** list);
void clearallholes(drain** list);
// Colours: vent and drain, or the ALT_COLOR_FOR_VENT / ALT_COLOR_FOR_DRAIN overrides
// (read once, only when both are set).
uint32_t VentColor();
uint32_t DrainColor();

// Reads the drain file of stlPath into *out (0), or reports why it cannot: errno
// for a file that cannot be opened (-1 and *why empty), a damaged record (1, *why
// says where and what).
int LoadDrainFile(const char* stlPath, drain** out, std::string* why);
// Writes list as the drain file of stlPath through a temporary file; an empty list
// removes the file. 0 on success.
int SaveDrainFile(const char* stlPath, const drain* list);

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
