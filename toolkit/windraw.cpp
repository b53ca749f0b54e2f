// windraw.cpp - frames, backgrounds, viewports, double-buffered frames, hit testing.
//
// Pixel model: a rectangle x, y, w, h covers the pixel columns x .. x+w-1 and rows
// y .. y+h-1 (the clipping pieces tile without overlap). All coordinates are root
// (program window) pixels, y down; the graphics layer does the one flip to GL rows.
#include "toolkit/windraw.h"

#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/fontman.h"
#include "platform/gfx.h"
#include "toolkit/window.h"

struct WINDRAW_STATE {
    int whichBuffer = 1;       // 1 or 2: the WS_DRAWN bit of the current back buffer
    int frameMode = 1;         // 1 = double-buffered frames
    WINDOW* vpWin = nullptr;   // the window whose viewport is current, or none
};
static WINDRAW_STATE draw;

WINDOW* WM_ViewportWindow() { return draw.vpWin; }
void WM_SetViewportWindow(WINDOW* win) { draw.vpWin = win; }

int XMaxScreen = 1280;
int YMaxScreen = 1024;

// [SECTION] Viewport bookkeeping
//
// The toolkit remembers the viewport, mask and 2D projection it set last, so that
// text whose origin falls outside a clipped viewport can still be drawn (see
// DevWidenForText).
static TK_VIEWPORT tkvp = {};

static void Apply(const TK_VIEWPORT& v) {
    if (gfx_getmmode() != GFX_MSINGLE) gfx_mmode(GFX_MSINGLE);
    if (gfx_getzbuffer()) gfx_zbuffer(0);  // 2D drawing is never depth-tested
    gfx_viewport(v.x, v.y, v.w, v.h);
    if (v.mx != v.x || v.my != v.y || v.mw != v.w || v.mh != v.h) gfx_scrmask(v.mx, v.my, v.mw, v.mh);
    gfx_ortho2(v.l, v.r, v.b, v.t);
    tkvp = v;
    tkvp.valid = 1;
}

// Viewport x, y, w, h (root pixels) whose top-left pixel has the drawing coordinates
// (dx, dy), masked to the same rectangle.
static void SetView(int x, int y, int w, int h, int dx, int dy) {
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    TK_VIEWPORT v = {};
    v.x = v.mx = x;
    v.y = v.my = y;
    v.w = v.mw = w;
    v.h = v.mh = h;
    v.l = float(dx);
    v.r = float(dx + w);
    v.b = float(dy + h);
    v.t = float(dy);
    Apply(v);
}

int DevGetViewport(TK_VIEWPORT* out) {
    int x, y, w, h;
    gfx_getviewport(&x, &y, &w, &h);
    if (!tkvp.valid || x != tkvp.x || y != tkvp.y || w != tkvp.w || h != tkvp.h) return 0;
    *out = tkvp;
    return 1;
}

void DevSetViewport(const TK_VIEWPORT* v) {
    if (v) Apply(*v);
}

int DevWidenForText(int x, int y, TK_VIEWPORT* save) {
    if (!DevGetViewport(save)) return 0;
    if (x >= save->l && x < save->r && y >= save->t && y < save->b) return 0;
    // Same pixel mapping over the whole program window, drawing still cut to the old
    // mask: a string that starts left of a partly covered window's visible piece is
    // drawn in that piece.
    const int W = rootWindow ? rootWindow->frame.w : save->w;
    const int H = rootWindow ? rootWindow->frame.h : save->h;
    TK_VIEWPORT v = *save;
    v.x = 0;
    v.y = 0;
    v.w = W > 0 ? W : 1;
    v.h = H > 0 ? H : 1;
    v.l = save->l - float(save->x);
    v.r = v.l + float(v.w);
    v.t = save->t - float(save->y);
    v.b = v.t + float(v.h);
    Apply(v);
    return 1;
}

void DevSetRootViewport() {
    draw.vpWin = nullptr;
    if (!rootWindow) return;
    SetView(0, 0, rootWindow->frame.w, rootWindow->frame.h, 0, 0);
}

// Root coordinates, drawing cut to r (root pixels).
static void SetRootClip(const RECT_LIST* r) {
    draw.vpWin = nullptr;
    if (!rootWindow) return;
    TK_VIEWPORT v = {};
    v.x = 0;
    v.y = 0;
    v.w = rootWindow->frame.w > 0 ? rootWindow->frame.w : 1;
    v.h = rootWindow->frame.h > 0 ? rootWindow->frame.h : 1;
    v.l = 0;
    v.r = float(v.w);
    v.t = 0;
    v.b = float(v.h);
    v.mx = r->x;
    v.my = r->y;
    v.mw = r->w > 0 ? r->w : 0;
    v.mh = r->h > 0 ? r->h : 0;
    Apply(v);
}

void DevSetWindowViewport(WINDOW* win, const RECT_LIST* rect, int interior) {
    if (!win) return;
    gfx_drawmode((win->flags & WF_OVERLAY) ? GFX_PUPDRAW : GFX_NORMALDRAW);
    draw.vpWin = win;
    const RECT& o = interior ? win->inner : win->frame;
    RECT r = o;
    if (rect) r = RECT{rect->x, rect->y, rect->w, rect->h};
    SetView(r.x, r.y, r.w, r.h, r.x - o.x, r.y - o.y);
}

void DevSetScreenMask(WINDOW* win, const RECT_LIST* rect) {
    draw.vpWin = nullptr;
    if (!win) return;
    const RECT& in = win->inner;
    TK_VIEWPORT v = {};
    v.x = in.x;
    v.y = in.y;
    v.w = in.w > 0 ? in.w : 1;
    v.h = in.h > 0 ? in.h : 1;
    v.l = 0;
    v.r = float(v.w);
    v.t = 0;
    v.b = float(v.h);
    v.mx = v.x;
    v.my = v.y;
    v.mw = v.w;
    v.mh = v.h;
    if (rect) {
        RECT_LIST inner = {in.x, in.y, in.w, in.h, nullptr, nullptr};
        RECT_LIST* m = ClipRectsInner(rect, &inner);
        if (m) {
            v.mx = m->x;
            v.my = m->y;
            v.mw = m->w;
            v.mh = m->h;
            FreeRectList(m);
        } else {
            v.mw = v.mh = 0;
        }
    }
    Apply(v);
}

// [SECTION] Primitive painters (root coordinates)

static void Fill(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    gfx_rectfi(x, y, x + w - 1, y + h - 1);
}

void DevPatFillRect(int x, int y, int w, int h, unsigned backColor, unsigned color, int pattern) {
    if (w <= 0 || h <= 0) return;
    if (pattern) {
        SETcolorPacked(backColor, 1);
        Fill(x, y, w, h);
        SETcolorPacked(color, 1);
        LoadPattern(pattern);
        Fill(x, y, w, h);
        LoadPattern(0);
    } else {
        SETcolorPacked(color, 1);
        Fill(x, y, w, h);
    }
}

void DevDrawBorder(int x, int y, int w, int h, int width, int style) {
    if (w <= 1 || h <= 1 || width <= 0) return;
    if (2 * width >= w) width = w / 2;
    if (2 * width >= h) width = h / 2;
    for (int k = 0; k < width; k++) {
        const int x0 = x + k, y0 = y + k, x1 = x + w - 1 - k, y1 = y + h - 1 - k;
        switch (style) {
        case BS_SIDES:
            if (y0 + 3 <= y1) {
                gfx_rectfi(x0, y + 3, x0, y1);
                gfx_rectfi(x1, y + 3, x1, y1);
            }
            break;
        case BS_BOTTOM:
            gfx_rectfi(x, y1, x + w - 1, y1);
            break;
        default:
            gfx_rectfi(x0, y0, x1, y0);
            gfx_rectfi(x0, y1, x1, y1);
            gfx_rectfi(x0, y0, x0, y1);
            gfx_rectfi(x1, y0, x1, y1);
            break;
        }
    }
}

// A border painted through a pattern first gets a solid underlay in the erase colour,
// so the gaps of the pattern do not show stale pixels.
static void PatternedBorder(int x, int y, int w, int h, int width, int style, int pattern, uint32_t color) {
    if (pattern) {
        SETcolorPacked(SYSCLR[0], 2);
        DevDrawBorder(x, y, w, h, width, style);
        LoadPattern(pattern);
    }
    SETcolorPacked(color, 2);
    DevDrawBorder(x, y, w, h, width, style);
    if (pattern) LoadPattern(0);
}

// [SECTION] Frames

void DevDrawTitle(WINDOW* win, int hilite) {
    TITLE* t = win ? win->title : nullptr;
    if (!t) return;
    const int x = win->frame.x, y = win->frame.y;
    DevPatFillRect(x, y, t->width, t->height, SYSCLR[0], hilite ? t->bgHilite : t->bgColor, t->pattern);
    if (t->borderWidth)
        PatternedBorder(x, y, t->width, t->height, t->borderWidth, BS_BOTTOM, t->borderPattern, t->borderColor);
    if (t->text[0]) FM_DevDrawText(t->text, t->font, int(t->textColor), x + 1 + t->textX, y + 1 + t->textY);
}

void DevDrawCloseBox(WINDOW* win, int hilite) {
    CLOSE_BOX* c = win ? win->closeBox : nullptr;
    if (!c) return;
    const int x = win->frame.x + win->closeBoxX, y = win->frame.y + win->closeBoxY;
    DevPatFillRect(x, y, c->width, c->height, SYSCLR[0], hilite ? c->colorHilite : c->color, c->pattern);
    PatternedBorder(x, y, c->width, c->height, c->borderWidth, BS_ALL, c->borderPattern, c->borderColor);
}

void DevDrawFrame(WINDOW* win, int hilite, const RECT_LIST* rect) {
    if (!win || !rect) return;
    SetRootClip(rect);
    DevDrawTitle(win, hilite);
    DevDrawCloseBox(win, hilite);
    if (win->border) {
        const BORDER* b = win->border;
        const int style = (win->flags & WF_OPENTOP) ? BS_SIDES : BS_ALL;
        PatternedBorder(win->frame.x, win->frame.y, win->frame.w, win->frame.h, b->width, style, b->pattern,
                        hilite ? b->colorHilite : b->color);
    }
}

void DrawFrame(WINDOW* win, int hilite, const RECT_LIST* list) {
    if (!win) return;
    RECT_LIST f = {win->frame.x, win->frame.y, win->frame.w, win->frame.h, nullptr, nullptr};
    for (; list; list = list->next) {
        RECT_LIST* in = ClipRectsInner(list, &f);
        if (!in) continue;
        DevDrawFrame(win, hilite, in);
        FreeRectList(in);
    }
}

void DevDrawWindow(WINDOW* win, int hilite, const RECT_LIST* rect) {
    if (!win || !rect || rect->w <= 0 || rect->h <= 0) return;
    const bool frameless = win->flags & WF_FRAMELESS;
    const int mode = (win->flags & WF_OVERLAY) ? GFX_PUPDRAW : GFX_NORMALDRAW;
    gfx_drawmode(mode);
    if (!frameless) DevDrawFrame(win, hilite, rect);
    if (!frameless && !(win->flags & WF_NOBGFILL)) {
        // The background covers the interior below the title bar, which lies over the
        // interior's top.
        SetRootClip(rect);
        const int b = win->border ? win->border->width : 0;
        int t = win->title ? win->title->height - b : 0;
        if (t < 0) t = 0;
        DevPatFillRect(win->inner.x, win->inner.y + t, win->inner.w, win->inner.h - t, SYSCLR[0], win->bgColor,
                       win->bgPattern);
    }
    if (win->eventFunc) {
        RECT_LIST one = *rect;
        one.next = one.prev = nullptr;
        DevSetWindowViewport(win, &one, 1);
        SendEvent(WE_DRAW, win, &one);
    }
    gfx_drawmode(GFX_NORMALDRAW);
}

void DevClearOverlayFrame(WINDOW* win) {
    if (!win) return;
    RECT_LIST f = {win->frame.x, win->frame.y, win->frame.w, win->frame.h, nullptr, nullptr};
    SetRootClip(&f);
    // Without overlay planes the pop-up mode draws into the normal planes, where the
    // erase colour stands in for transparent.
    const bool real = WM_HaveOverlay();
    gfx_drawmode(real ? GFX_PUPDRAW : GFX_NORMALDRAW);
    if (real) gfx_color(0);
    else SETcolorPacked(SYSCLR[0], 1);
    Fill(f.x, f.y, f.w, f.h);
    gfx_drawmode(GFX_NORMALDRAW);
}

// [SECTION] Walking the tree

void DrawWindow(WINDOW* win, int mode, const RECT_LIST* list) {
    if (!win || !list || WinClosed(win) || !(win->state & WS_MAPPED)) return;
    const bool skipSelf = mode == 2 && (win->state & draw.whichBuffer);
    if (!skipSelf) {
        if (mode == 3) {
            RECT_LIST f = {win->frame.x, win->frame.y, win->frame.w, win->frame.h, nullptr, nullptr};
            for (const RECT_LIST* r = list; r; r = r->next) {
                RECT_LIST* in = ClipRectsInner(r, &f);
                if (!in) continue;
                DevDrawWindow(win, 0, in);
                FreeRectList(in);
            }
        } else {
            for (const RECT_LIST* r = win->visRects; r; r = r->next) {
                RECT_LIST one = *r;
                one.next = one.prev = nullptr;
                DevDrawWindow(win, 0, &one);
            }
        }
    }
    if (win->child) {
        WINDOW* first = win->child;
        WINDOW* c = first->prev;
        for (;;) {
            WINDOW* up = c == first ? nullptr : c->prev;
            DrawWindow(c, mode, list);
            if (!up) break;
            c = up;
        }
    }
    win->state |= uint16_t(draw.whichBuffer);
}

void PartialClippedUpdate(WINDOW* win) {
    if (!win) return;
    for (const RECT_LIST* r = win->visRects; r; r = r->next) {
        RECT_LIST one = *r;
        one.next = one.prev = nullptr;
        DevSetWindowViewport(win, &one, 1);
        SendEvent(WE_DRAW, win, &one);
    }
}

void ModifyWindow(WINDOW* win) {
    if (win) win->state &= ~(WS_DRAWN1 | WS_DRAWN2);
}

void NextFrame() {
    if (!rootWindow) return;
    RECT_LIST f = {rootWindow->frame.x, rootWindow->frame.y, rootWindow->frame.w, rootWindow->frame.h, nullptr,
                   nullptr};
    DrawWindow(rootWindow, 2, &f);
    if (draw.frameMode == 1) {
        gfx_swapbuffers();
        draw.whichBuffer = draw.whichBuffer == 1 ? 2 : 1;
    }
}

// [SECTION] Hit testing

// Left or right border part, by how far down the frame the point lies.
static int SidePart(const WINDOW* w, int y, int t, int side, int topCorner, int bottomCorner) {
    const int h = w->frame.h;
    if (y - w->frame.y - t < (h >> 3)) return topCorner;
    if (y - w->frame.y - h + (h >> 3) > 0) return bottomCorner;
    return side;
}

static int PartOf(const WINDOW* w, int x, int y) {
    const RECT& f = w->frame;
    const RECT& in = w->inner;
    const TITLE* title = w->title;
    const int th = title ? title->height : 0;
    const int bw = w->border ? w->border->width : 0;
    if (InRect(x, y, in.x, in.y, in.w, in.h) && !(title && InRect(x, y, in.x, in.y, in.w, th))) return WP_CONTENT;
    if (title && InRect(x, y, f.x, f.y, title->width, th)) {
        const CLOSE_BOX* c = w->closeBox;
        if (c && InRect(x, y, f.x + w->closeBoxX, f.y + w->closeBoxY, c->width, c->height)) return WP_CLOSEBOX;
        if (InRect(x, y, f.x, f.y, 20, 10)) return WP_TOPLEFT;
        if (InRect(x, y, f.x + title->width - 20, f.y, 20, 10)) return WP_TOPRIGHT;
        if (InRect(x, y, f.x, f.y, title->width, 10)) return WP_TOP;
        return WP_TITLE;
    }
    if (!bw) return WP_NONE;
    if (!title && InRect(x, y, f.x, f.y, in.w + 2 * bw, bw)) return WP_TOP;
    if (InRect(x, y, f.x, f.y + th, bw, f.h - th)) return SidePart(w, y, th, WP_LEFT, WP_TOPLEFT, WP_BOTTOMLEFT);
    if (InRect(x, y, in.x + in.w, f.y + th, bw, f.h - th))
        return SidePart(w, y, th, WP_RIGHT, WP_TOPRIGHT, WP_BOTTOMRIGHT);
    if (InRect(x, y, f.x, in.y + in.h, f.w, bw)) return WP_BOTTOM;
    return WP_NONE;
}

WINDOW* FindWindow(WINDOW* first, int x, int y, short* where) {
    for (WINDOW* w = first; w; w = w->next) {
        if (!(w->state & WS_MAPPED) || WinClosed(w)) continue;
        if (!InRect(x, y, w->frame.x, w->frame.y, w->frame.w, w->frame.h)) continue;
        const int part = PartOf(w, x, y);
        if (part == WP_NONE) continue;
        if (part == WP_CONTENT && w->child) {
            short sub = 0;
            WINDOW* c = FindWindow(w->child, x, y, &sub);
            if (c) {
                if (where) *where = sub;
                return c;
            }
        }
        if (where) *where = short(part);
        return w;
    }
    if (where) *where = WP_NONE;
    return nullptr;
}
