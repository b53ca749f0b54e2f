// triangles.h - single triangles of STL objects: the Query Triangles dialog, which
// lists every picked triangle (coordinates and normal, five lines each), and the
// Modify Triangles dialog, which marks triangles for removal, blanks them, inverts
// them, and undoes or applies those marks, by pick or by an axis-aligned region.
//
// Marks live in the object's mark bytes (MARK_...); nothing changes in the geometry
// until Apply, except inversion, which turns the triangle at once (B and C swapped,
// normal negated) and is undone by Reset. The marks and Apply are the document's
// (document/marks.h); the dialogs turn their buttons and region into its calls.
// Depends on: document (marks), dlgview, toolkit (text list, fields, buttons, check
// boxes), formats.
#pragma once

#include <string>
#include <vector>

#include "document/marks.h"
#include "render/viewrec.h"

struct WINDOW;


// One listed triangle. The index is 32-bit: a 16-bit one would wrap on parts of
// more than 32767 triangles.
struct TRI_OBJ_INFO {
    STL_OBJ* obj;
    int32_t triangle;
};

struct TRIQ_DLG_DATA {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* list;
    TRI_OBJ_INFO* info;  // malloc'ed, one per listed triangle
    int infoCount;
};

enum {  // widget ids of the Modify Triangles dialog
    MODID_REMOVE = 3, MODID_BLANK, MODID_INVERT, MODID_UNBLANK, MODID_RESET, MODID_APPLY,
    MODID_XMIN = 9, MODID_YMIN, MODID_ZMIN, MODID_XMAX, MODID_YMAX, MODID_ZMAX,
    MODID_INCLUSIVE = 15, MODID_EXCLUSIVE = 16, MODID_REGION = 17,
};

// One record for the whole program, kept after its dialog closes.
struct MOD_DLG_DATA {
    WINDOW* view;
    WINDOW* dialog;
    WINDOW* inclusiveBox;
    WINDOW* exclusiveBox;
    WINDOW* regionBox;
    WINDOW* minField[3];
    WINDOW* maxField[3];
    float min[3];
    float max[3];
    int inclusive;
    int exclusive;
};
MOD_DLG_DATA* ModifyData();

// [SECTION] Logic (the document's marks, document/marks.h, with the dialog's record)
// The five lines of every selected triangle in view order; info gets one entry per
// listed triangle, current (when given) the indexes of the lines shown selected.
std::vector<std::string> TriListLines(VIEW_DATA* vd, std::vector<TRI_OBJ_INFO>* info,
                                      std::vector<int>* current);
// MarkSelect over the dialog's region.
int mod_select(uint8_t* mark, const VERTEX* tri, const MOD_DLG_DATA* md, int mode);
// The mode the buttons use: by pick, unless "Select by region" is checked.
int ModifyMode(const MOD_DLG_DATA* md, bool byRegion);
// DocModifyTriangles over the dialog's region; Apply also ends the view's hit-triangle
// display (the triangle it names may be gone).
void modtri(VIEW_DATA* vd, MOD_DLG_DATA* md, int op, int mode);

// [SECTION] Dialogs
WINDOW* MakeTriQueryDlg(WINDOW* view, int x, int y);
void UpdateTriQuery(WINDOW* dialog);
WINDOW* MakeModifyDlg(WINDOW* view, int x, int y);
