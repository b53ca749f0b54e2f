// windraw.h - drawing windows over their visible rectangles and hit testing.
//
// DrawWindow walks a window and its subtree over given rectangles, painting frames
// (title bar, close box, border) and backgrounds and then handing each rectangle to
// the window's event function (WE_DRAW) with the viewport already clipped to it and
// a 2D projection in the window's interior coordinates (origin top-left, y down).
// ModifyWindow / NextFrame redraw only windows changed since they were last drawn
// into the current buffer. FindWindow maps a root point to a window and a WP_ part.
// Without a graphics window the layer ignores the drawing calls, so the tree logic
// (and WE_DRAW delivery) also runs headless.
// Depends on: window, colors (SYSCLR, patterns), fontman, events, platform/gfx.h.
#pragma once

#include "toolkit/rectlist.h"

struct WINDOW;

// Window parts returned by FindWindow.
enum {
    WP_NONE = 0,
    WP_CONTENT = 1,
    WP_TITLE = 2,
    WP_CLOSEBOX = 3,
    WP_LEFT = 4,
    WP_RIGHT = 5,
    WP_BOTTOM = 6,
    WP_TOP = 7,
    WP_TOPLEFT = 8,
    WP_TOPRIGHT = 9,
    WP_BOTTOMRIGHT = 10,
    WP_BOTTOMLEFT = 11,
};

// Border styles of DevDrawBorder.
enum { BS_ALL = 0, BS_SIDES = 1, BS_BOTTOM = 2 };

extern int XMaxScreen, YMaxScreen;  // screen size in pixels

// mode 1 full redraw over the window's own visible rectangles, 2 frame update (skip
// windows already drawn into the current buffer), 3 exposure limited to list.
void DrawWindow(WINDOW* win, int mode, const RECT_LIST* list);
void DevDrawWindow(WINDOW* win, int hilite, const RECT_LIST* rect);
void DrawFrame(WINDOW* win, int hilite, const RECT_LIST* list);
void DevDrawFrame(WINDOW* win, int hilite, const RECT_LIST* rect);
void DevDrawTitle(WINDOW* win, int hilite);
void DevDrawCloseBox(WINDOW* win, int hilite);
void DevDrawBorder(int x, int y, int w, int h, int width, int style);
void DevPatFillRect(int x, int y, int w, int h, unsigned backColor, unsigned color, int pattern);
// Viewport in interior (interior = 1) or frame coordinates, clipped to rect (or the
// whole interior / frame when rect is null).
void DevSetWindowViewport(WINDOW* win, const RECT_LIST* rect, int interior);
void DevSetScreenMask(WINDOW* win, const RECT_LIST* rect);
// vpWin: the window whose interior viewport is current, or none. Code that sets the
// viewport by other means sets none, so the next window drawn sets its own again.
WINDOW* WM_ViewportWindow();
void WM_SetViewportWindow(WINDOW* win);
// The viewport of the root's whole frame in root coordinates (y down); clears vpWin.
void DevSetRootViewport();
void PartialClippedUpdate(WINDOW* win);
void ModifyWindow(WINDOW* win);
void NextFrame();

WINDOW* FindWindow(WINDOW* first, int x, int y, short* where);

// Clears an overlay window's frame (transparent in real overlay planes, the erase
// colour SYSCLR[0] where pop-ups share the normal planes).
void DevClearOverlayFrame(WINDOW* win);

// The viewport, screen mask and 2D projection the toolkit set last (root pixels,
// y down; l, r, b, t as given to ortho2).
struct TK_VIEWPORT {
    int x, y, w, h;      // viewport
    int mx, my, mw, mh;  // screen mask
    float l, r, b, t;    // projection
    int valid;
};
// 0 when the current viewport was not set by the toolkit.
int DevGetViewport(TK_VIEWPORT* out);
void DevSetViewport(const TK_VIEWPORT* v);
// When (x, y) lies outside the current viewport's projection, widens the viewport to
// the whole program window with the same mapping and mask, saving the old one in save
// (restore with DevSetViewport) and returning 1; else 0. Raster text is positioned
// through the projection, so a string starting outside a clipped piece of a window
// would otherwise not be drawn at all.
int DevWidenForText(int x, int y, TK_VIEWPORT* save);
