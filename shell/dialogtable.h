// dialogtable.h - the one table of the view's dialogs: for each, its slot in the
// view's dialogs[], the menu entry that opens it, its maker and where it is first
// made, what it needs and what it replaces, its refresh after a change of the
// document, and what becomes of it when the view is left empty. The view window's
// menus (OpenViewDialog), UpdateViewDialogs and the emptying of a view read it; a new
// dialog is one row here plus its own module.
//
// Positions are process-wide: a dialog is made at its row's position the first time,
// and later made (or moved back) at the screen position it was first made at, or where
// the user last moved it (RememberDialogMove); the
// modify and layer selection dialogs share one position. That usual place is kept
// when it is free; else the dialog is shown where PlaceDialog (toolkit/placement)
// finds room among the open dialogs. The Query menu's three
// dialogs (objects, cross section, triangles) are made by MH_Query of operations,
// which keeps their positions: their rows have no maker.
// Depends on: toolkit (windows), render (view record), the dialogs' modules
// (operations, viewdlgs) for the makers and refreshes.
#pragma once

#include "render/viewrec.h"

struct WINDOW;

typedef WINDOW* (*VIEW_DIALOG_MAKER)(WINDOW* view, int x, int y);
typedef void (*VIEW_DIALOG_REFRESH)(WINDOW* dialog);

// What becomes of an open dialog when the view is left empty.
enum {
    VDE_KEEP,         // stays as it is
    VDE_CLOSE,        // closed and freed
    VDE_CLOSE_SHOWN,  // closed and freed unless hidden by its close box
    VDE_HIDE_SHOWN,   // hidden (record kept) unless hidden already
};

// How OpenViewDialog shows it.
enum {
    VDF_NEEDS_OBJECTS = 0x1,  // not opened in an empty view
    VDF_UNMAPPED = 0x2,       // made unmapped (shown by the next open)
    VDF_REDRAW_VIEW = 0x4,    // the view is redrawn after opening (it draws with it)
};

struct VIEW_DIALOG_ROW {
    int id;                       // VDLG_...: its slot in the view's dialogs[]
    const char* name;             // for messages and tests
    int menuId;                   // MID_... of the entry that opens it (shell/viewwin.h), 0: none
    VIEW_DIALOG_MAKER make;       // null: made by MH_Query (operations/queryobj)
    int x, y;                     // design-space position it is first made at
    int placeOf;                  // VDLG_... whose remembered position it uses (its own mostly)
    int flags;                    // VDF_...
    int excludes;                 // VDLG_... closed when this one opens while shown, or -1
    VIEW_DIALOG_REFRESH refresh;  // called by UpdateViewDialogs while it is open, or null
    int onEmpty;                  // VDE_...
};

// Every dialog once, in the order UpdateViewDialogs refreshes them.
extern const VIEW_DIALOG_ROW viewDialogTable[VIEW_DIALOGS];

// A dialog of view that the user moved: it reopens there (and is made there again
// once freed) for the rest of the run; others are left alone.
void RememberDialogMove(WINDOW* view, WINDOW* moved);
// Places each shown dialog of the view, in table order, at a free place when it
// overlaps another (after the program window's size changed); one that overlaps none
// stays where it is.
void KeepViewDialogsApart(WINDOW* view);

// The row of dialog id, or of the menu entry menuId; null when there is none.
const VIEW_DIALOG_ROW* ViewDialogRow(int id);
const VIEW_DIALOG_ROW* ViewDialogRowOfMenu(int menuId);

// Shows dialog id of the view as its row says: made the first time (and kept in the
// view's dialogs[]), moved back, raised and mapped later. Null when the row has no
// maker, the row's conditions are not met or making failed.
WINDOW* OpenViewDialog(WINDOW* view, int id);
// Refreshes every open dialog of the view that has a refresh, in table order.
void UpdateViewDialogs(WINDOW* view);
// Refreshes dialog id alone when it is open.
void RefreshViewDialog(WINDOW* view, int id);
// The dialogs of a view left empty, as each row's onEmpty says.
void CloseViewDialogsOnEmpty(WINDOW* view);
