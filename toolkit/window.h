// window.h - the window record and the window tree: creation, frame parts,
// insertion, relative and absolute coordinates, mapping, visible regions, exposure,
// moving, resizing, raising, lowering, closing and freeing.
//
// Every window of the program (dialogs, widgets, menus, the view) lives in one tree
// under rootWindow, which covers the program's graphics window. Rectangles are in
// screen pixels of the root (origin top-left, y down). Children are created relative
// to their parent's interior and become absolute when mapped. A window's visible
// rectangles are its frame minus the frames of the windows stacked above it and above
// each of its ancestors. Records come from the small-block allocator.
// Depends on: rectlist, toolkit/base (errors, small blocks); drawing goes through
// windraw, focus removal through focus, timer clean-up through timers.
#pragma once

#include "base/tkerrors.h"

#include <cstdint>

#include "toolkit/rectlist.h"

struct WINDOW;

// Every window's event function: nonzero = consumed (for a button press: takes it).
typedef int (*EVENT_FUNC)(int event, WINDOW* win, void* data);

// [SECTION] Event codes and event records
enum {
    WE_DRAW = 1,          // data: RECT_LIST* (one node, absolute); viewport already set
    WE_RESIZE = 2,
    WE_CLOSE = 3,         // result 0 = close and free, nonzero = close but keep
    WE_MAP = 4,           // mapped for the first time
    WE_DISPOSE = 5,       // being freed: release the user record
    WE_ENTER = 6,
    WE_LEAVE = 7,
    WE_KBFOCUS_OUT = 8,
    WE_KBFOCUS_IN = 9,
    WE_LEFT_DOWN = 10, WE_LEFT_TRACK = 11, WE_LEFT_UP = 12,
    WE_MIDDLE_DOWN = 13, WE_MIDDLE_TRACK = 14, WE_MIDDLE_UP = 15,
    WE_RIGHT_DOWN = 16, WE_RIGHT_TRACK = 17, WE_RIGHT_UP = 18,
    WE_KEY = 19,
    WE_FKEY = 20,
    WE_ARROW = 21,
    WE_EDITKEY = 22,
    WE_MODIFIER = 23,
    WE_DIAL = 24,
    WE_TIMER = 25,
    WE_UP_OUTSIDE = 26,
    WE_WHEEL = 27,        // data: WE_WHEEL_REC*
    WE_TAKE_FOCUS = 28,
    WE_FINISH = 29,
    WE_HOVER = 30,        // data: WE_MOUSE_REC* (interior), or null: the pointer left (WM_SetHoverWindow)
    WE_GROUP_OFF = 128,
};

struct WE_MOUSE_REC {
    int16_t x, y;    // pixels, interior coordinates of the receiving window
    uint16_t mods;   // modifier bits | button bits << 6 (left 0x40, middle 0x80, right 0x100)
    int16_t where;   // WP_ part hit, 0 = none
};

// The mouse wheel: one event per notch, to the window under the pointer.
struct WE_WHEEL_REC {
    int16_t x, y;     // pixels, interior coordinates of the receiving window
    uint16_t mods;    // as in WE_MOUSE_REC
    int16_t notches;  // 1 turned up (away from the user), -1 down
};

struct WE_KEY_REC {
    int16_t key;     // character for WE_KEY, else the key number
    int16_t value;   // 1 pressed, 0 released (0 for WE_KEY)
    uint16_t mods;   // modifier bits
};

// Modifier bits in mods.
enum { KM_SHIFT = 0x02, KM_CAPSLOCK = 0x04, KM_ALT = 0x08, KM_CONTROL = 0x10, KM_NUMLOCK = 0x20 };
enum { KM_LEFTBUTTON = 0x40, KM_MIDDLEBUTTON = 0x80, KM_RIGHTBUTTON = 0x100 };

// [SECTION] Frame parts
struct TITLE {
    int16_t font;          // font number (fontman)
    uint32_t textColor;    // 0x00BBGGRR
    uint32_t bgColor;
    uint32_t bgHilite;     // background while the window is active
    int16_t pattern;
    int16_t borderWidth;   // bottom edge line, pixels
    uint32_t borderColor;
    int16_t borderPattern;
    int16_t width;         // always the frame width
    int16_t height;        // pixels
    int16_t textX, textY;  // text origin inside the bar
    char text[81];         // at most 80 characters, NUL-padded
};

struct BORDER {
    int16_t refCount;      // shared between windows
    int16_t width;         // pixels
    int16_t pattern;
    int16_t reserved;
    uint32_t color;
    uint32_t colorHilite;
    int16_t marginX, marginY;  // used by WF_MARGIN
};

struct CLOSE_BOX {
    int16_t refCount;
    int16_t width, height;
    int16_t pattern;
    uint32_t color;
    uint32_t colorHilite;
    int16_t borderWidth;
    int16_t borderPattern;
    uint32_t borderColor;
};

// [SECTION] The window record
enum {
    WF_FRAMELESS = 0x0001,
    WF_CLOSEBOX = 0x0002,
    WF_ASPECT = 0x0008,
    WF_NOTITLE = 0x0010,
    WF_NOBORDER = 0x0020,
    WF_NOBGFILL = 0x0040,
    WF_MARGIN = 0x0080,
    WF_RESIZABLE = 0x0100,
    WF_FIXED = 0x0200,
    WF_OVERLAY = 0x0400,
    WF_NOPREFPOS = 0x1000,
    WF_OPENTOP = 0x2000,
};

enum {
    WS_DRAWN1 = 0x0001,
    WS_DRAWN2 = 0x0002,
    WS_OWNSDATA = 0x0004,   // FreeWindow releases userData/auxData (small blocks) itself
    WS_ABSOLUTE = 0x0008,
    WS_CLOSED = 0x0010,
    WS_HIDDEN = 0x0020,
    WS_MAPPED = 0x0040,
    WS_EDITFIELD = 0x0100,
    WS_BADVALUE = 0x0200,
    WS_EVERMAPPED = 0x4000, // has received WE_MAP; set by the toolkit only
};

struct WINDOW {
    RECT frame;             // outer rectangle, pixels
    RECT inner;             // frame inset by the border (the title lies over its top)
    uint16_t flags;         // WF_ creation flags
    int16_t bgPattern;      // pattern number, 0 = solid
    uint32_t bgColor;       // 0x00BBGGRR
    int16_t closeBoxX;      // relative to frame x, y
    int16_t closeBoxY;
    CLOSE_BOX* closeBox;    // shared, reference-counted
    TITLE* title;           // owned; null with WF_NOTITLE
    BORDER* border;         // shared, reference-counted; null with WF_NOBORDER
    uint16_t state;         // WS_ bits
    EVENT_FUNC eventFunc;   // receives every event of the window
    void* userData;         // the creator's record, released on WE_DISPOSE
    void* auxData;          // second owned block (WS_OWNSDATA)
    RECT_LIST* visRects;    // visible rectangles (absolute), owned
    WINDOW* parent;         // none while not inserted
    WINDOW* child;          // first (topmost) child
    WINDOW* next;           // next lower sibling
    WINDOW* prev;           // higher sibling; the first child's prev is the last child
};

// [SECTION] Globals
extern WINDOW* rootWindow;
extern float XConvertRatio, YConvertRatio;

extern TITLE DF_title;  // title attributes new windows start with (fonts and colours from the item defaults)

// [SECTION] Creation and frame attributes
WINDOW* MakeWindow(int x, int y, int w, int h, int flags, const char* title, int borderWidth,
                   EVENT_FUNC eventFunc, void* userData);
void AdjustMakeWindowSize(int flags, int borderWidth, int* w, int* h);
void UnAdjustWindow(WINDOW* win);
void SetWindowInterior(WINDOW* win);
void SetWinBorderAttribs(WINDOW* win, int width, int pattern, int color);
void SetWinTitle(WINDOW* win, const char* text, int font, int textColor);
void SetWinTitleAttribs(WINDOW* win, int bgColor, int pattern, int borderWidth, int borderColor);
// centred = 0 puts the text one character width in from the left.
void SetTitlePosition(TITLE* title, int centred);
void SetCloseBoxPosition(WINDOW* win);
TITLE* MakeTitle(const char* text);
BORDER* MakeBorder(int width);
// Shares proto (DF_closeBox when null) when size is 0, else a new box of that size.
CLOSE_BOX* MakeCloseBox(int size, CLOSE_BOX* proto);
WINDOW* NewWindow();
TITLE* NewTitle();
BORDER* NewBorder();
CLOSE_BOX* NewCloseBox();
void FreeTitle(TITLE* t);
void FreeBorder(BORDER* b);     // one reference fewer; freed at 0 (never the defaults)
void FreeCloseBox(CLOSE_BOX* c);

// [SECTION] Tree
// The insertion functions return 0, or non-zero (reported) for a window that already
// has a parent or a null argument.
int AddWindow(WINDOW* win);
int AddRelWindow(WINDOW* ref, WINDOW* win);
int AddSubWindow(WINDOW* parent, WINDOW* win);
void MakeTopSibling(WINDOW* win);
void MakeBottomSibling(WINDOW* win);
int DescendantOf(const WINDOW* w, const WINDOW* ancestor);
// Windows made from now on are resizable (on = 1), or not any more (on = 0).
void MoveChildren(int on = 1);
// Makes win the root: absolute, no parent. Used by InitWinMan and by tests.
void SetRootWindow(WINDOW* win);

// [SECTION] Mapping and geometry
void MapWindow(WINDOW* win);
void MapSubWindows(WINDOW* win);
// After a move or resize of win's tree: absolute again, visible regions recomputed and
// drawn, but only the windows that were shown are shown (MapWindow shows them all).
void RemapWindow(WINDOW* win);
void ReMapLowerSiblings(WINDOW* win);
void MapRootWindow();
void MakeWinAbsolute(WINDOW* win);
void MakeWinRelative(WINDOW* win);
void ContainWindow(WINDOW* win);
void RMoveWindow(WINDOW* win, int dx, int dy, int dw, int dh, int isTop);
void UpdateExposedArea(WINDOW* win, int dx, int dy, int dw, int dh, int doMove);
void GenerateExposureEvents(const RECT_LIST* rect, WINDOW* win, WINDOW* first);

// [SECTION] Visible regions
RECT_LIST* MakeWinRectList(const WINDOW* win);
RECT_LIST* ClipToHigherSiblings(const WINDOW* win, RECT_LIST* list);
RECT_LIST* GetVisibleRegions(const WINDOW* win);
void UpdateChildVisRects(WINDOW* p);
void UpdateVisRects(WINDOW* win, const RECT_LIST* oldArea, const RECT_LIST* exposed);

// [SECTION] Removal
void CloseWindow(WINDOW* win, int free);
void MarkWindowClosed(WINDOW* win);
void DeleteWindow(WINDOW* win, int free);
void FreeWindow(WINDOW* win);
// Frees the root with everything in it, then the small-block pools: every small block
// still held anywhere is invalid afterwards.
void FreeAllWindows();
void GenDisposeWindow(WINDOW* win);

// [SECTION] Events
// Calls the window's event function; -1 when the window or its function is absent.
int SendEvent(int event, WINDOW* win, void* data);
int DF_EventFunc(int event, WINDOW* win, void* data);

// Closed or hidden (WS_CLOSED / WS_HIDDEN).
inline bool WinClosed(const WINDOW* w) { return (w->state & (WS_CLOSED | WS_HIDDEN)) != 0; }

// [SECTION] Error codes of the window manager module (module 2)
enum {
    ERR_WM_FONTFULL = 0x90001, ERR_WM_FONTNOTFOUND = 0x90002, ERR_WM_FONTNUM = 0x90003,
    ERR_WM_FONTHANDLE = 0x90004, ERR_WM_CLIPLEFT = 0x80005, ERR_WM_CLIPTOP = 0x80006,
    ERR_WM_CLIPRIGHT = 0x80007, ERR_WM_CLIPBOTTOM = 0x80008, ERR_WM_CURWIN_FULL = 0x80009,
    ERR_WM_CURWIN_EMPTY = 0x8000a, ERR_WM_KBFOCUS_FULL = 0x8000b, ERR_WM_KBFOCUS_EMPTY = 0x8000c,
    ERR_WM_EVFOCUS_FULL = 0x8000d, ERR_WM_EVFOCUS_EMPTY = 0x8000e, ERR_WM_NOTABSOLUTE = 0x9000f,
    ERR_WM_ADDED_TWICE = 0x90010,
};
inline constexpr ERROR_ENTRY WM_errorTable[] = {
    {0x80000, "window manager"},
    {0x90001, "Font table is full"},
    {0x90002, "Specified font not found"},
    {0x90003, "Invalid font number, out of range"},
    {0x90004, "Bad font handle, font num in range but invalid"},
    {0x80005, "Window clipped on LEFT to parent content area"},
    {0x80006, "Window clipped on TOP to parent content area"},
    {0x80007, "Window clipped on RIGHT to parent content area"},
    {0x80008, "Window clipped on BOTTOM to parent content area"},
    {0x80009, "Current Window Stack overflow"},
    {0x8000a, "Current Window Stack empty on pop"},
    {0x8000b, "Keyboard Focus Stack overflow"},
    {0x8000c, "Keyboard Focus Stack empty on pop"},
    {0x8000d, "Event Focus Stack overflow"},
    {0x8000e, "Event Focus Stack empty on pop"},
    {0x9000f, "Window with relative coordinates in ContainWindow"},
    {0x90010, "Window already added, attempt to add window multiple times"},
    {0, nullptr},
};
inline const bool WM_errorsRegistered = EMF_AddErrorTable(WM_errorTable);
