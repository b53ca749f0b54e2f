// loadmnu.h - loading files into a view: the command-line loaders (the Load menu's
// commands come with the view window).
// Depends on: formats (readers), partfiles, viewdata.
#pragma once

#include "render/viewrec.h"

// Each loads one file into the view's object list and returns 1 when an object was
// added, 0 when not (the failure has been reported). progressParent may be null.
int LoadSTLInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path, const char* directory);
int LoadSLCInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path, const char* directory);
int LoadSLIInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path);
int LoadVECInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path);
int LoadBFFInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path);
// The one of the above for kind (OBJ_STL ... OBJ_SLC); directory is used by STL and
// SLC only. 0 for an unknown kind.
int LoadInto(VIEW_DATA* vd, int kind, WINDOW* progressParent, const char* path, const char* directory);

// The loaders' options from the configuration (snapping of new STL and SLC objects).
LOAD_OPTIONS ConfiguredLoadOptions();

// [SECTION] Loading into a view window
struct TK_ITEM;

// The Load menu: checks kind mixing, then opens the file selection dialog of the
// command (ids 17 ... 23).
int MH_Load(int code, WINDOW* menuWin, TK_ITEM* item);

// File selection callbacks (data: TKFS_CALLBACK_DATA*).
int CB_LoadPartSTL(int code, WINDOW* fileDialog, void* data);
int CB_LoadCompSTL(int code, WINDOW* fileDialog, void* data);
int CB_LoadCompSLC(int code, WINDOW* fileDialog, void* data);
int CB_LoadPartSLI(int code, WINDOW* fileDialog, void* data);
int CB_LoadCompSLI(int code, WINDOW* fileDialog, void* data);
int CB_LoadBFF(int code, WINDOW* fileDialog, void* data);
int CB_LoadVEC(int code, WINDOW* fileDialog, void* data);

// The command-line loader: one file of kind into the view, then the menus that its
// kind makes usable are enabled, open dialogs refreshed and the view redrawn.
// Returns 0.
int LoadComponent(WINDOW* view, int kind, const char* path, const char* directory);
