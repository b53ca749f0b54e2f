// loadmnu.h - loading files into a view window: the files named on the command line
// (the work itself is the document's, document/load.h; here the message dialog, menus
// and picture) and the Load menu's commands, built from the table of file kinds
// (document/filekinds.h).
// Depends on: document (loading, file kinds), partfiles, toolkit (file selection,
// message dialog), viewwin (menus).
#pragma once

#include <string>
#include <vector>

#include "document/filekinds.h"
#include "document/load.h"
#include "render/viewrec.h"

// One file of kind (name in directory; "" for the working directory) into the view's
// document, progress under progressParent (may be null): 0 when an object was added, 1
// when not (the failure has been reported).
int LoadInto(VIEW_DATA* vd, int kind, WINDOW* progressParent, const char* name, const char* directory);

// The loaders' options from the configuration (snapping of new STL and SLC objects).
LOAD_OPTIONS ConfiguredLoadOptions();

// [SECTION] Files named on the command line
struct FILE_ARGS_RESULT {
    int failed;                        // arguments that gave no object, skipped ones included
    std::vector<std::string> skipped;  // arguments of no kind Kelmo loads, as given
};
// Loads every file argument into vd (DocLoadFiles, names relative to the folder Kelmo
// was started in), or into the view window (menus, dialogs and picture follow each
// file) when view is given. Arguments of no kind Kelmo loads are named on standard
// error and, with a view, in one message dialog.
FILE_ARGS_RESULT LoadFileArguments(VIEW_DATA* vd, WINDOW* view, const std::vector<std::string>& files);
// Starts reading the first file argument ahead, on a thread of its own (any kind of
// the table), while the window and the graphics open; LoadFileArguments takes the
// object from there, showing the reading's progress dialog with Cancel while it
// waits. True when the reading started. prepare: as DocStartReadAhead's.
bool StartFileArgumentReadAhead(const std::vector<std::string>& files, DOC_PREPARE_FN prepare = nullptr);
// The text of that dialog ("" when nothing was skipped).
std::string SkippedFilesMessage(const std::vector<std::string>& skipped);

// [SECTION] Loading into a view window
struct TK_ITEM;

// The Load menu: checks kind mixing, then opens the file selection dialog of the
// command (ids 17 ... 23, rows of the table of file kinds).
int MH_Load(int code, WINDOW* menuWin, TK_ITEM* item);

// File selection callbacks (data: TKFS_CALLBACK_DATA*; names are in its directory).
int CB_LoadPartSTL(int code, WINDOW* fileDialog, void* data);
int CB_LoadCompSTL(int code, WINDOW* fileDialog, void* data);
int CB_LoadCompSLC(int code, WINDOW* fileDialog, void* data);
int CB_LoadPartSLI(int code, WINDOW* fileDialog, void* data);
int CB_LoadCompSLI(int code, WINDOW* fileDialog, void* data);
int CB_LoadBFF(int code, WINDOW* fileDialog, void* data);
int CB_LoadVEC(int code, WINDOW* fileDialog, void* data);

// One file of kind into the view, then the menus that its kind makes usable are
// enabled, open dialogs refreshed and the view redrawn. 0 when an object was added.
int LoadComponent(WINDOW* view, int kind, const char* name, const char* directory);
