// filemenu.h - the File menu's writing commands: Save (every moved or modified STL
// and SLC object back to its own file, transforms baked) and the modal Save As
// dialog (chosen objects under new names, the objects in memory unchanged).
//
// Files are replaced only once the new contents are complete and synced (the writers
// go through base/safewrite.h): a failed write leaves the old file as it was and the
// object modified, and the user is told.
// Depends on: document (save), objxform (SaveViewObjects),
// toolkit (text lists, fields, buttons, message dialog, event loop), dlgview.
#pragma once

#include <string>

#include "document/save.h"
#include "render/viewrec.h"

struct WINDOW;
struct SLC_OBJ;

enum { SAVEAS_OBJECTS = 1, SAVEAS_NEW_NAMES = 2, SAVEAS_SAVE = 3, SAVEAS_CANCEL = 4, SAVEAS_NAME = 5 };
constexpr int SAVEAS_NAME_MAX = 37;  // characters of the "New name :" field

// File > Save: asks "Overwrite existing files and modify transforms?"; on "OK" bakes
// and writes (SaveViewObjects with writing). Returns 1 when it wrote.
int FileSave(WINDOW* view);

// The modal " Save as" dialog at (x, y); returns when it is closed.
void SaveasDlg(short x, short y, WINDOW* view);
// The open Save As dialog (tests reach it from inside its modal loop), or null.
WINDOW* SaveasDialogWindow();
// One widget's action in the open dialog: SAVEAS_OBJECTS with the chosen row as
// text ("3"), SAVEAS_NAME with the typed text, SAVEAS_SAVE, SAVEAS_CANCEL.
int CB_SaveasDlg(int id, WINDOW* dialog, const char* text);
