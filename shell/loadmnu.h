// loadmnu.h - loading files into a view: the command-line loaders (the Load menu's
// commands come with the view window).
// Depends on: formats (readers), partfiles, viewdata.
#pragma once

#include <string>
#include <vector>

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

// [SECTION] Files named on the command line
// The kind of object (OBJ_STL ... OBJ_SLC) a file name gives by its extension, the
// text after the last '.' of its last path element, compared without regard to case:
// "stl", "slc", "sli", "vec" or "v", "bff". -1 for any other name.
int FileKindOfName(const char* name);

struct FILE_ARGS_RESULT {
    int failed;                        // arguments that gave no object, skipped ones included
    std::vector<std::string> skipped;  // arguments of no kind Kelmo loads, as given
};
// Loads every file argument into vd, or into the view window (menus, dialogs and
// picture follow) when view is given. A name without an extension gets ".stl"; a
// "dir/name" argument changes into dir first, and the change stays for the arguments
// that follow. Arguments of no kind Kelmo loads are named on standard error and, with
// a view, in one message dialog.
FILE_ARGS_RESULT LoadFileArguments(VIEW_DATA* vd, WINDOW* view, const std::vector<std::string>& files);
// Starts reading the first file argument ahead, on a thread of its own, when it is an
// STL file (the window and the graphics open meanwhile); LoadFileArguments takes the
// object from there, with any reports the reading raised, showing the reading's
// progress dialog with Cancel while it waits. Other kinds load as before. Call before
// anything changes the working directory. True when the reading started.
bool StartFileArgumentReadAhead(const std::vector<std::string>& files);
// The text of that dialog ("" when nothing was skipped).
std::string SkippedFilesMessage(const std::vector<std::string>& skipped);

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
