// menu.h - menus: horizontal bars, vertical lists and pop-ups with cascading
// submenus; menu buttons and the units menu.
//
// A menu is a window whose event function tracks the left button over a linked list
// of items. Pressing on a bar item opens its pop-up below it; moving past the middle
// of a list or pop-up item that has a submenu opens the submenu beside it. An opened
// pop-up becomes the current window (PushCurWin) so that it receives the rest of the
// drag; leaving a pop-up closes it unless it stays open (menu buttons). Releasing
// over a selectable item collapses the open pop-ups and calls the item's callback
// with its id; releasing anywhere else collapses them without a callback.
// Menus are made once and kept: pop-ups are inserted when opened and unlinked (not
// freed) when collapsed; disposing of a menu window frees its items and submenus.
// Depends on: window, windraw, events (SetCursor), focus (PushCurWin), colors,
// fontman, itemdefs, textdisplay, tkwidget, toolkit/base (units, small blocks).
#pragma once

#include <cstdint>

#include "toolkit/rectlist.h"
#include "toolkit/textdisplay.h"
#include "toolkit/tkwidget.h"

struct WINDOW;
struct WE_MOUSE_REC;
struct TK_ITEM;
struct TK_MENU;

// Menu handlers: (item id, the menu window the item sits in, the item).
typedef int (*MENU_CALLBACK)(int id, WINDOW* menuWin, TK_ITEM* item);

// Item flags.
enum {
    MI_DISABLED = 0x01,     // drawn dimmed, not selectable
    MI_HIDDEN = 0x02,       // not drawn, no rectangle, not selectable
    MI_MARKED = 0x04,       // markChar drawn before the text
    MI_LABEL = 0x08,        // plain text, not selectable
    MI_NOSELECT = 0x10,     // not selectable
    MI_MAINFONT = 0x20,     // MenuMainFont (at creation)
    MI_PULLDOWNFONT = 0x40  // MenuPullDownFont (at creation)
};
// Menu types and menu flags.
enum { MT_BAR = 0, MT_LIST = 1, MT_POPUP = 2 };
enum { MF_POSITIONED = 0x01, MF_STAYOPEN = 0x02, MF_OVERLAY = 0x04, MF_TITLED = 0x80 };
// Looks of DrawMenuItem.
enum { ML_NORMAL = 0, ML_HILITE = 1, ML_PLAIN = 2, ML_DISABLED = 3 };

struct TK_ITEM {
    char text[21];          // at most 20 characters
    char markChar;          // shown before marked items ('+')
    int16_t font;
    uint32_t nmColor;  int32_t nmPattern;  uint32_t nmBkgd;   // normal: text, pattern, background
    uint32_t hiColor;  int32_t hiPattern;  uint32_t hiBkgd;   // hilited
    uint32_t loColor;  int32_t loPattern;  uint32_t loBkgd;   // disabled
    uint16_t itemFlags;     // MI_ bits
    int16_t* statusVar;     // receives itemFlags & 7 when the flags are set; may be null
    int16_t id;
    MENU_CALLBACK callback;
    RECT rect;              // in the menu's interior
    int16_t textX, textY;   // text origin: left, bottom row of the text box
    TK_ITEM* next;
    TK_ITEM* prev;
    TK_MENU* menu;          // owning menu
    WINDOW* submenu;        // its pop-up, or none
    void* itemData;
    char shortcut[12];      // key shown right-aligned in a pop-up ("Ctrl+S"), or empty
};

struct TK_MENU {
    int16_t menuType;       // MT_
    uint16_t menuFlags;     // MF_
    int16_t menuW, menuH;   // interior size, pixels
    int16_t lastX, lastY;   // last pop-up position, -1 none
    void* menuData;
    TK_ITEM* first;
    TK_ITEM* current;       // the hilited item
    TK_ITEM* parentItem;    // the item whose submenu this is
    WINDOW* window;
};

struct TK_MENU_BUTTON {
    TK_TEXT_DISPLAY td;     // the display part (shows the current choice)
    WINDOW* window;
    WINDOW* popup;
    void* data;             // client pointer
    TK_CALLBACK callback;   // (selected id, button window, data)
    int selected;           // id of the chosen item, -1 none
};

// Appends a new item to list (a new list when list is null) and returns it. With
// subItems the item gets a pop-up submenu made of them.
TK_ITEM* AddMenuItem(TK_ITEM* list, const char* text, short flags, int16_t* statusVar, short id,
                     MENU_CALLBACK callback, TK_ITEM* subItems, void* itemData);
// The menu window (not inserted). parent gives the bar's width and the offset below
// its title; a pop-up needs none.
WINDOW* MakeMenu(short type, WINDOW* parent, TK_ITEM* items, const char* title, void* menuData, int menuFlags);
TK_MENU* MenuOf(WINDOW* win);
void DoPopupMenu(WINDOW* menuWin, int x, int y);
void TrackMenu(WINDOW* win, const WE_MOUSE_REC* rec);
int EF_Menu(int event, WINDOW* win, void* data);
void DrawMenu(WINDOW* win);
void DrawMenuItem(TK_ITEM* item, short look);
void PositionMenuItems(TK_MENU* menu);
void SelectMenuItem(TK_ITEM* item);
void CollapseMenuTree(TK_ITEM* item);
void SetOverlayMenu(WINDOW* win);
void DisposeMenu(TK_MENU* menu);
void DisposeMenuItem(TK_ITEM* item);
// Unlinks item from its list (and frees it with its submenu when free is nonzero).
void DeleteMenuItem(TK_ITEM* item, int free);
void SetMenuItemStatus(TK_ITEM* item, int flags);
// The key that does the same as the item, shown right-aligned in its pop-up (the
// application handles the key itself). Set before the pop-up is made: its width
// leaves room for it.
void SetMenuItemShortcut(TK_ITEM* item, const char* keys);
void SetMenuItemColor(TK_ITEM* item, int color, int pattern, int bkgd);
void SetMenuItemHilite(TK_ITEM* item, int color, int pattern, int bkgd);
void SetMenuItemLolite(TK_ITEM* item, int color, int pattern, int bkgd);
TK_ITEM* FindMenuItem(TK_MENU* menu, const char* text);
// Searches the items and the first level of their submenus.
TK_ITEM* FindMenuId(TK_MENU* menu, short id);
void SetMenuData(WINDOW* menuWin, void* data);
void* GetMenuData(WINDOW* menuWin);
void* GetItemData(TK_ITEM* item);

// [SECTION] Menu buttons
WINDOW* MakeMenuButton(WINDOW* parent, int x, int y, TK_ITEM* items, int selectedId, TK_CALLBACK callback,
                       void* data);
int EF_MenuButton(int event, WINDOW* win, void* data);
int CB_MenuButton(int id, WINDOW* menuWin, TK_ITEM* item);
int GetMenuBtnSelection(WINDOW* win);
// One item per unit of the current unit table; ids idBase + index, item data the unit
// entry. currentUnit names the unit shown first.
WINDOW* MakeUnitsMenu(WINDOW* parent, int x, int y, const char* currentUnit, int idBase, TK_CALLBACK callback,
                      void* data);
// unitNum = the unit's index (-1 unknown, reported); decimals 4 for unit 0, else 3.
void GetUnitsRes(const char* unitName, int* unitNum, int* decimals);
