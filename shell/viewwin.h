// viewwin.h - the view window: its scene record, menu bar and menu handlers, the
// Select menu, showing the view's dialogs, the shell window and help items.
//
// The view window's userData is its VIEW_DATA and its event function EF_View
// (viewevents.h). Every menu item's data is the view window. Dialogs are made once
// per view and kept in vd->dialogs; choosing them again moves them back to where
// they were first shown and raises them.
// Depends on: toolkit (windows, menus, message dialog), viewdata, viewevents,
// children, operations (query, colour and light dialogs), shell dialogs (viewdlgs).
#pragma once

#include <string>

#include "render/viewrec.h"
struct WINDOW;
struct TK_ITEM;
struct VIEW_DATA;

// Menu ids of the view window's menus.
enum {
    MID_UNIX = 0, MID_PARTSTL = 17, MID_COMPSTL = 18, MID_PARTSLI = 19, MID_COMPSLI = 20,
    MID_PARTBFF = 21, MID_PARTVEC = 22, MID_COMPSLC = 23, MID_NEWVIEW = 33, MID_CLEAR = 34,
    MID_SAVE = 35, MID_SAVEAS = 36, MID_CONFIG = 37, MID_QUIT = 38, MID_VIEW_TRANSFORM = 50,
    MID_LIGHT = 81, MID_SELECT = 96, MID_OBJECT_TRANSFORM = 97, MID_LAYERS = 98, MID_COLORS = 99,
    MID_COPY = 100, MID_MODIFY = 105, MID_QUERY_OBJECTS = 129, MID_CROSS_SECTION = 130,
    MID_TRIANGLES = 131, MID_VENTS = 132, MID_DEFECTS = 133, MID_REPAIR = 134, MID_LAYER_REPORT = 135, MID_MEASURE = 136, MID_SELECT_PLACEHOLDER = 256,
};

// The view window's frame flags and border width (MakeWindow's arguments).
constexpr int VIEW_WINDOW_FLAGS = 0x0002 | 0x0008 | 0x0100 | 0x800;  // close box, aspect, resizable
constexpr int VIEW_BORDER_WIDTH = 3;
// Where start-up puts the view window on a screen of screenW x screenH pixels (root
// coordinates, the design rectangle scaled to the screen).
void ViewWindowFrame(int screenW, int screenH, int* x, int* y, int* w, int* h);
WINDOW* MakeViewWindow(int x, int y, int w, int h);
// File > Quit: asks the Quit question and ends the program on Yes.
void QuitView(WINDOW* view);
// The window manager's close button asks the Quit question of view, the keyboard
// shortcuts (Ctrl+S, Ctrl+Q, Ctrl+O, the view's keys) act on it, and its dialogs the
// user moves reopen where they were left; null undoes all three.
void InstallViewDesktopHandlers(WINDOW* view);
// The program window's title for the view: "Kelmo — NAME" of the current object, else
// the start-up title ("Kelmo, release R, Ardenic Inc."). The view's change listener keeps the window's title to it.
std::string ViewTitle(const VIEW_DATA* vd);
// Sets the program window's title to ViewTitle(vd) when it differs.
void ShowCurrentInTitle(const VIEW_DATA* vd);
void ResetZooms(WINDOW* view);
// The view's menu bar window (for FindMenuId), or null.
WINDOW* ViewMenuBar(WINDOW* view);

int MH_View(int id, WINDOW* menuWin, TK_ITEM* item);
int MH_File(int id, WINDOW* menuWin, TK_ITEM* item);

// The view window behind a menu item (its item data), or null.
WINDOW* ViewOfItem(TK_ITEM* item);

// Enables the menu entries that objects of kind make usable and shows the open Light
// and Colors dialogs again for the new objects. The view's change listener calls it
// for every kind present, then refreshes the open dialogs and redraws.
void EnableViewMenus(WINDOW* view, int kind);

// The view was left empty: disables the entries that need objects and closes its
// dialogs as the dialog table (shell/dialogtable.h) says.
void EmptyView(WINDOW* view);
