// window.cpp - window records, the window tree, visible regions and exposure.
#include "toolkit/window.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "toolkit/events.h"
#include "toolkit/focus.h"
#include "toolkit/fontman.h"
#include "base/smallbuf.h"
#include "toolkit/timers.h"
#include "base/tkerrors.h"
#include "toolkit/windraw.h"

// [SECTION] Globals and defaults

WINDOW* rootWindow = nullptr;
// Read only by Insert, so MoveChildren affects windows linked afterwards.
static int moveChildren = 0;  // new windows are made resizable
// MakeWindow multiplies its coordinates by these ratios and UnAdjustWindow divides by them.
float XConvertRatio = 1.0f;
float YConvertRatio = 1.0f;

TITLE DF_title = {0, 0x000000, 0xFFFFFF, 0xFFFF00, 0, 2, 0xFFFFFF, 0, 0, 25, 0, 0, "Title"};
// Shared border for a negative MakeBorder width: each user raises refCount, and FreeBorder never
// frees it.
static BORDER DF_border = {1, 3, 0, 0, 0xFFFFFF, 0x0000FF, 4, 4};
static CLOSE_BOX DF_closeBox = {1, 15, 15, 0, 0xFFFFFF, 0x0000FF, 2, 0, 0x000000};
static int16_t DF_winBgPat = 0;
static uint32_t DF_winBgColor = 0x000000;

// Unlinked stack node holding w's frame, for one-rectangle list operations; it is never freed.
static RECT_LIST FrameNode(const WINDOW* w) {
    RECT_LIST r = {w->frame.x, w->frame.y, w->frame.w, w->frame.h, nullptr, nullptr};
    return r;
}

// Halves round up: 5 at ratio 0.5 gives 3, and -5 gives -2.
static int16_t Scale(int v, float ratio) {
    // floor(v * r + 0.5): truncating toward zero instead would move negative
    // coordinates by one pixel even at ratio 1.
    return int16_t(std::floor(double(v) * ratio + 0.5));
}

// [SECTION] Frame parts

WINDOW* NewWindow() { return static_cast<WINDOW*>(SMBUF_Allocate(sizeof(WINDOW))); }
TITLE* NewTitle() { return static_cast<TITLE*>(SMBUF_Allocate(sizeof(TITLE))); }
BORDER* NewBorder() { return static_cast<BORDER*>(SMBUF_Allocate(sizeof(BORDER))); }
CLOSE_BOX* NewCloseBox() { return static_cast<CLOSE_BOX*>(SMBUF_Allocate(sizeof(CLOSE_BOX))); }

void FreeTitle(TITLE* t) {
    if (t && t != &DF_title) SMBUF_Free(t);
}

// A private border is freed when its count reaches zero; the shared default keeps at least one
// reference.
void FreeBorder(BORDER* b) {
    if (!b) return;
    if (b == &DF_border) {
        if (b->refCount > 1) b->refCount--;
        return;
    }
    if (--b->refCount <= 0) SMBUF_Free(b);
}

void FreeCloseBox(CLOSE_BOX* c) {
    if (!c) return;
    if (c == &DF_closeBox) {
        if (c->refCount > 1) c->refCount--;
        return;
    }
    if (--c->refCount <= 0) SMBUF_Free(c);
}

// Zero-filling the buffer and copying at most size - 1 characters keeps the text terminated;
// longer text is cut.
static void CopyTitleText(TITLE* t, const char* text) {
    memset(t->text, 0, sizeof t->text);
    if (text) strncpy(t->text, text, sizeof t->text - 1);
}

TITLE* MakeTitle(const char* text) {
    TITLE* t = NewTitle();
    if (!t) return nullptr;
    *t = DF_title;
    CopyTitleText(t, text);
    return t;
}

// 0 gives no border, a negative width the shared default, and a positive one a private copy with
// that width and one reference; null also means the allocation failed.
BORDER* MakeBorder(int width) {
    if (width == 0) return nullptr;
    if (width < 0) {
        DF_border.refCount++;
        return &DF_border;
    }
    BORDER* b = NewBorder();
    if (!b) return nullptr;
    *b = DF_border;
    b->refCount = 1;
    b->width = int16_t(width);
    return b;
}

// A size of 0 or less shares the prototype, the default or the caller's, and raises its count;
// otherwise a private square copy is made.
CLOSE_BOX* MakeCloseBox(int size, CLOSE_BOX* proto) {
    if (!proto) proto = &DF_closeBox;
    if (size <= 0) {
        proto->refCount++;
        return proto;
    }
    CLOSE_BOX* c = NewCloseBox();
    if (!c) return nullptr;
    *c = *proto;
    c->refCount = 1;
    c->width = c->height = int16_t(size);
    return c;
}

// Indexes out of range and slots without references fall back to font 0.
static const FONT_ENTRY& TitleFont(const TITLE* t) {
    int f = t->font;
    if (f < 0 || f >= FM_MAX_FONTS || (f != 0 && fontTable[f].refs == 0)) f = 0;
    return fontTable[f];
}

// textY is the baseline: bar height 25, font height 16 and descent 4 give (25-16)/2 + 16 - 4 = 16.
void SetTitlePosition(TITLE* t, int centred) {
    if (!t) return;
    const FONT_ENTRY& fe = TitleFont(t);
    t->textX = fe.charWidth;
    if (centred) {
        int w = 0, h = 0;
        if (FM_GetTextSize(t->text, t->font, &w, &h) == 0 && w < t->width) t->textX = int16_t((t->width - w) / 2);
    }
    t->textY = int16_t((t->height - fe.height) / 2 + fe.height - fe.descent);
}

// The box is centred in the title bar, with its left edge 1.6 box widths from the frame's right,
// less the margin with WF_MARGIN: width 200 and box 15 give 176.
void SetCloseBoxPosition(WINDOW* win) {
    if (!win || !win->closeBox) return;
    const int th = win->title ? win->title->height : 0;
    win->closeBoxY = int16_t((th - win->closeBox->height) / 2);
    double x = win->frame.w - 1.6 * win->closeBox->width;
    if (win->flags & WF_MARGIN) x -= win->border ? win->border->marginX : DF_border.marginX;
    win->closeBoxX = int16_t(x);  // truncates toward zero
}

// The interior is the frame inset by the border and still includes the title bar: frame
// 10,10,100,50 with border 3 gives 13,13,94,44.
void SetWindowInterior(WINDOW* win) {
    if (!win) return;
    win->inner = win->frame;
    if (win->title) win->title->width = win->frame.w;
    if (win->border) {
        const int b = win->border->width;
        win->inner.x = int16_t(win->frame.x + b);
        win->inner.y = int16_t(win->frame.y + b);
        win->inner.w = int16_t(win->frame.w - 2 * b);
        win->inner.h = int16_t(win->frame.h - 2 * b);
    }
    if (win->title) SetTitlePosition(win->title, 0);
}

void SetWinBorderAttribs(WINDOW* win, int width, int pattern, int color) {
    if (!win) return;
    // Width 0 removes the border; otherwise -1 keeps an attribute as it is.
    if (width == 0) {
        FreeBorder(win->border);
        win->border = nullptr;
        win->flags |= WF_NOBORDER;
        SetWindowInterior(win);
        return;
    }
    // Attributes are changed on a private copy: writing through a shared border
    // (the defaults among them) would repaint every window that shares it.
    const bool created = !win->border;
    if (!win->border || win->border == &DF_border || win->border->refCount > 1) {
        BORDER* b = NewBorder();
        if (!b) return;
        *b = win->border ? *win->border : DF_border;
        b->refCount = 1;
        FreeBorder(win->border);
        win->border = b;
    }
    win->flags &= ~WF_NOBORDER;
    if (width != -1) win->border->width = int16_t(width);
    if (pattern != -1) win->border->pattern = int16_t(pattern);
    if (color != -1) win->border->color = uint32_t(color);
    // Pattern and colour leave the geometry alone, so the interior is recomputed only for a new
    // width or a newly created border.
    if (width != -1 || created) SetWindowInterior(win);
}

// A missing title is created and the interior recomputed; -1 keeps the font or colour, and a font
// outside the table is reported and ignored.
void SetWinTitle(WINDOW* win, const char* text, int font, int textColor) {
    if (!win) return;
    if (!win->title) {
        win->title = MakeTitle(text ? text : "");
        if (!win->title) return;
        win->flags &= ~WF_NOTITLE;
        SetWindowInterior(win);
    } else if (text) {
        CopyTitleText(win->title, text);
    }
    if (font != -1) {
        if (font < 0 || font >= FM_MAX_FONTS) EMF_REPORT(ERR_WM_FONTNUM, nullptr);
        else win->title->font = int16_t(font);
    }
    if (textColor != -1) win->title->textColor = uint32_t(textColor);
    SetTitlePosition(win->title, 0);
}

void SetWinTitleAttribs(WINDOW* win, int bgColor, int pattern, int borderWidth, int borderColor) {
    if (!win || !win->title) return;
    TITLE* t = win->title;
    if (bgColor != -1) t->bgColor = uint32_t(bgColor);
    if (pattern != -1) t->pattern = int16_t(pattern);
    if (borderWidth != -1) t->borderWidth = int16_t(borderWidth);
    if (borderColor != -1) t->borderColor = uint32_t(borderColor);
}

// Turns an interior size into a frame size: 100 by 50 with border 3 becomes 106 by 56; the margin
// is added once, not per side.
void AdjustMakeWindowSize(int flags, int borderWidth, int* w, int* h) {
    if (flags & WF_NOBORDER) return;
    // A negative width means the shared default border, which MakeWindow insets on
    // all four sides like any other.
    const int b = borderWidth < 0 ? DF_border.width : borderWidth;
    *w += 2 * b;
    *h += 2 * b;
    if (flags & WF_MARGIN) {
        *w += DF_border.marginX;
        *h += DF_border.marginY;
    }
}

// Undoes MakeWindow's scaling up to rounding: x 5 at ratio 2 became 10 and returns to 5.
void UnAdjustWindow(WINDOW* win) {
    if (!win) return;
    RECT* rs[2] = {&win->frame, &win->inner};
    for (RECT* r : rs) {
        r->x = Scale(r->x, 1.0f / XConvertRatio);
        r->w = Scale(r->w, 1.0f / XConvertRatio);
        r->y = Scale(r->y, 1.0f / YConvertRatio);
        r->h = Scale(r->h, 1.0f / YConvertRatio);
    }
}

// The window is left unlinked: add it to the tree, then MapWindow it. On a failed allocation the
// parts made so far are freed and null is returned.
WINDOW* MakeWindow(int x, int y, int w, int h, int flags, const char* title, int borderWidth,
                   EVENT_FUNC eventFunc, void* userData) {
    WINDOW* win = NewWindow();
    if (!win) return nullptr;
    if (!title) flags |= WF_NOTITLE;
    if (!(flags & WF_NOTITLE)) {
        win->title = MakeTitle(title);
        if (!win->title) {
            SMBUF_Free(win);
            return nullptr;
        }
    }
    // A close box needs a title bar, so frameless or untitled windows get none.
    if (flags & (WF_NOTITLE | WF_FRAMELESS)) flags &= ~WF_CLOSEBOX;
    if (!(flags & (WF_FRAMELESS | WF_NOBORDER))) {
        if (borderWidth == 0) flags |= WF_NOBORDER;
        else {
            win->border = MakeBorder(borderWidth);
            if (!win->border) {
                FreeTitle(win->title);
                SMBUF_Free(win);
                return nullptr;
            }
        }
    }
    win->flags = uint16_t(flags);
    win->state = 0;
    win->eventFunc = eventFunc ? eventFunc : DF_EventFunc;
    win->userData = userData;
    win->bgPattern = DF_winBgPat;
    win->bgColor = DF_winBgColor;
    win->frame.x = Scale(x, XConvertRatio);
    win->frame.y = Scale(y, YConvertRatio);
    win->frame.w = Scale(w, XConvertRatio);
    win->frame.h = Scale(h, YConvertRatio);
    SetWindowInterior(win);
    if (flags & WF_CLOSEBOX) {
        win->closeBox = MakeCloseBox(0, nullptr);
        SetCloseBoxPosition(win);
    }
    return win;
}

// [SECTION] Tree links

static void LinkFirst(WINDOW* parent, WINDOW* win) {
    // Children run from parent->child, the top of the stacking order, through next to null, and
    // the first child's prev points at the last; the new window goes on top.
    WINDOW* first = parent->child;
    win->next = first;
    if (first) {
        win->prev = first->prev;
        first->prev = win;
    } else {
        win->prev = win;
    }
    parent->child = win;
    win->parent = parent;
}

static void LinkLast(WINDOW* parent, WINDOW* win) {
    WINDOW* first = parent->child;
    if (!first) {
        LinkFirst(parent, win);
        return;
    }
    WINDOW* last = first->prev;
    last->next = win;
    win->prev = last;
    win->next = nullptr;
    first->prev = win;
    win->parent = parent;
}

// Removing the head hands its prev (the last child) to the new head, and removing the last moves
// the head's prev back, which keeps that invariant.
static void Unlink(WINDOW* win) {
    WINDOW* p = win->parent;
    if (!p) return;
    if (p->child == win) {
        p->child = win->next;
        if (win->next) win->next->prev = win->prev;
    } else if (!win->next) {
        p->child->prev = win->prev;
        win->prev->next = nullptr;
    } else {
        win->prev->next = win->next;
        win->next->prev = win->prev;
    }
    // Insert refuses any window with a parent, so clearing the links lets the window be inserted
    // again.
    win->parent = win->next = win->prev = nullptr;
}

// Returns 1 for null arguments, a window already linked, the root, or a parent under win, which
// linking would turn into a loop; 0 on success.
static int Insert(WINDOW* parent, WINDOW* win, bool sub) {
    if (!win || !parent) return 1;
    if (win->parent || win == rootWindow) {
        EMF_REPORT(ERR_WM_ADDED_TWICE, win->title ? win->title->text : nullptr);
        return 1;
    }
    for (const WINDOW* p = parent; p; p = p->parent) {
        if (p == win) {
            EMF_REPORT(ERR_WM_ADDED_TWICE, "window inserted below itself");
            return 1;
        }
    }
    LinkFirst(parent, win);
    if (moveChildren) win->flags |= WF_RESIZABLE;
    else if (sub) win->flags |= WF_FIXED;
    // WS_MAPPED is left untouched; MapWindow is what maps the window.
    win->state &= ~(WS_DRAWN1 | WS_DRAWN2 | WS_CLOSED | WS_HIDDEN);
    return 0;
}

// Fails with 1 while there is no root window.
int AddWindow(WINDOW* win) { return Insert(rootWindow, win, false); }

int AddSubWindow(WINDOW* parent, WINDOW* win) { return Insert(parent, win, true); }

// Offsets win by ref's frame origin before adding it under the root: win at 10,20 with ref at
// 100,50 lands at 110,70.
int AddRelWindow(WINDOW* ref, WINDOW* win) {
    if (!win) return 1;
    if (win->parent) {
        EMF_REPORT(ERR_WM_ADDED_TWICE, win->title ? win->title->text : nullptr);
        return 1;
    }
    if (ref) {
        win->frame.x = int16_t(win->frame.x + ref->frame.x);
        win->frame.y = int16_t(win->frame.y + ref->frame.y);
        SetWindowInterior(win);
        if (win->closeBox) SetCloseBoxPosition(win);
    }
    return AddWindow(win);
}

// w itself counts; the walk stops at the root, so the root is never found as an ancestor.
int DescendantOf(const WINDOW* w, const WINDOW* ancestor) {
    if (!ancestor) return 0;
    for (; w && w != rootWindow; w = w->parent)
        if (w == ancestor) return 1;
    return 0;
}

void MoveChildren(int on) { moveChildren = on ? 1 : 0; }

void SetRootWindow(WINDOW* win) {
    rootWindow = win;
    if (win) win->state |= WS_ABSOLUTE;
}

// [SECTION] Relative and absolute coordinates

void ContainWindow(WINDOW* win) {
    // Needs absolute coordinates. The frame is shifted into the parent's interior, then trimmed at
    // the right and bottom: interior 0,0,100,100 and frame 90,-10,30,30 give 90,0,10,30.
    if (!win || !win->parent) return;
    if (!(win->state & WS_ABSOLUTE)) {
        char buf[64];
        const char* text = win->title ? win->title->text : nullptr;
        if (!text) {
            snprintf(buf, sizeof buf, "wp = 0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(win)));
            text = buf;
        }
        EMF_REPORT(ERR_WM_NOTABSOLUTE, text);
        return;
    }
    const RECT& P = win->parent->inner;
    RECT& f = win->frame;
    if (f.x < P.x) {
        const int d = P.x - f.x;
        f.x = int16_t(f.x + d);
        win->inner.x = int16_t(win->inner.x + d);
    }
    if (f.y < P.y) {
        const int d = P.y - f.y;
        f.y = int16_t(f.y + d);
        win->inner.y = int16_t(win->inner.y + d);
    }
    if (f.x + f.w > P.x + P.w) {
        int d = f.x + f.w - (P.x + P.w);
        if (d > f.w) d = f.w;  // a window entirely outside shrinks to nothing, not below
        f.w = int16_t(f.w - d);
        win->inner.w = int16_t(win->inner.w - d);
        if (win->title) win->title->width = int16_t(win->title->width - d);
        if (win->closeBox) SetCloseBoxPosition(win);
    }
    if (f.y + f.h > P.y + P.h) {
        int d = f.y + f.h - (P.y + P.h);
        if (d > f.h) d = f.h;
        f.h = int16_t(f.h - d);
        win->inner.h = int16_t(win->inner.h - d);
    }
}

// Parent first: a child adds its parent's interior origin only once that origin is absolute, and
// is then contained in it.
void MakeWinAbsolute(WINDOW* win) {
    if (!win) return;
    WINDOW* p = win->parent;
    if (p && (p->state & WS_ABSOLUTE) && !(win->state & WS_ABSOLUTE)) {
        win->frame.x = int16_t(win->frame.x + p->inner.x);
        win->frame.y = int16_t(win->frame.y + p->inner.y);
        win->inner.x = int16_t(win->inner.x + p->inner.x);
        win->inner.y = int16_t(win->inner.y + p->inner.y);
        win->state |= WS_ABSOLUTE;
        ContainWindow(win);
    }
    for (WINDOW* c = win->child; c; c = c->next) MakeWinAbsolute(c);
}

// Children first, while the parent is still absolute: a parent interior at 50,40 turns a child
// frame at 60,45 into 10,5.
void MakeWinRelative(WINDOW* win) {
    if (!win) return;
    for (WINDOW* c = win->child; c; c = c->next) MakeWinRelative(c);
    WINDOW* p = win->parent;
    if (p && (p->state & WS_ABSOLUTE) && (win->state & WS_ABSOLUTE)) {
        win->frame.x = int16_t(win->frame.x - p->inner.x);
        win->frame.y = int16_t(win->frame.y - p->inner.y);
        win->inner.x = int16_t(win->inner.x - p->inner.x);
        win->inner.y = int16_t(win->inner.y - p->inner.y);
        win->state &= ~WS_ABSOLUTE;
    }
}

// [SECTION] Visible regions

RECT_LIST* MakeWinRectList(const WINDOW* win) {
    return NewRectNode(win->frame.x, win->frame.y, win->frame.w, win->frame.h);
}

static bool Clips(const WINDOW* s) {
    return (s->state & WS_MAPPED) && !WinClosed(s) && !(s->flags & WF_FRAMELESS);
}

// Climbs through win's ancestors, subtracting at each level the frames of the siblings above
// (those before it in the list), until the root or a frameless parent; returns null once nothing
// is left. win's own children are not subtracted.
RECT_LIST* ClipToHigherSiblings(const WINDOW* win, RECT_LIST* list) {
    const WINDOW* w = win;
    for (;;) {
        const WINDOW* p = w->parent;
        if (!p) return list;
        if (p->child != w) {
            // The head's prev wraps to the last child, so the walk stops at the head explicitly.
            for (const WINDOW* s = w->prev;; s = s->prev) {
                if (Clips(s)) {
                    RECT_LIST f = FrameNode(s);
                    list = SubtractRectFromList(list, &f);
                    if (!list) return nullptr;
                }
                if (s == p->child) break;
            }
        }
        if (p == rootWindow || (p->flags & WF_FRAMELESS)) return list;
        w = p;
    }
}

RECT_LIST* GetVisibleRegions(const WINDOW* win) {
    RECT_LIST* l = MakeWinRectList(win);
    if (!l) return nullptr;
    return ClipToHigherSiblings(win, l);
}

static bool SameRect(const RECT_LIST* a, const RECT& r) {
    return a && a->x == r.x && a->y == r.y && a->w == r.w && a->h == r.h;
}

static void SetFullFrame(WINDOW* c) {
    if (c->visRects && !c->visRects->next && SameRect(c->visRects, c->frame)) return;
    FreeRectList(c->visRects);
    c->visRects = MakeWinRectList(c);
}

// Each open, non-overlay child gets its frame cut by the parent's visible rectangles, bottom-most
// child first, and then its own children are handled the same way.
void UpdateChildVisRects(WINDOW* p) {
    if (!p || !p->child || WinClosed(p)) return;
    if (!p->visRects) p->visRects = GetVisibleRegions(p);
    WINDOW* first = p->child;
    WINDOW* c = first->prev;  // bottom-most
    for (;;) {
        if (!WinClosed(c) && !(c->flags & WF_OVERLAY)) {
            RECT_LIST F = FrameNode(c);
            RECT_LIST* collected = nullptr;
            RECT_LIST* tail = nullptr;
            bool exact = false;
            for (const RECT_LIST* r = p->visRects; r; r = r->next) {
                RECT_LIST* in = ClipRectsInner(&F, r);
                if (!in) continue;
                // A piece equal to the whole frame means a single visible rectangle holds all of
                // it.
                if (SameRect(in, c->frame)) {
                    FreeRectList(in);
                    exact = true;
                    break;
                }
                in->prev = tail;
                if (tail) tail->next = in;
                else collected = in;
                tail = in;
            }
            // With no overlap the child has no rectangles. Pieces that together cover the frame,
            // so that subtracting every parent rectangle leaves nothing, merge into one frame
            // node: halves 0..50 and 50..100 cut a frame 40..60 in two, which merge back.
            if (!collected && !exact) {
                FreeRectList(c->visRects);
                c->visRects = nullptr;
            } else if (!collected) {
                SetFullFrame(c);
            } else {
                RECT_LIST* rem = MakeWinRectList(c);
                for (const RECT_LIST* r = p->visRects; r && rem; r = r->next) rem = SubtractRectFromList(rem, r);
                if (!rem) {
                    FreeRectList(collected);
                    SetFullFrame(c);
                } else {
                    FreeRectList(rem);
                    FreeRectList(c->visRects);
                    c->visRects = collected;
                }
            }
            if (c->child) UpdateChildVisRects(c);
        }
        if (c == first) break;
        c = c->prev;
    }
}

static bool FrameMeetsList(const WINDOW* w, const RECT_LIST* list) {
    RECT_LIST f = FrameNode(w);
    for (; list; list = list->next)
        if (RectsOverlap(&f, list)) return true;
    return false;
}

static void RecomputeVisRects(WINDOW* w) {
    FreeRectList(w->visRects);
    w->visRects = GetVisibleRegions(w);
    UpdateChildVisRects(w);
}

// Only lower siblings, those after win in the list, can be clipped by win, and of those only the
// ones meeting the exposed area, the old area or the current frame are recomputed.
void UpdateVisRects(WINDOW* win, const RECT_LIST* oldArea, const RECT_LIST* exposed) {
    if (!win) return;
    RecomputeVisRects(win);
    RECT_LIST cur = FrameNode(win);
    for (WINDOW* s = win->next; s; s = s->next) {
        if (WinClosed(s)) continue;
        if (FrameMeetsList(s, exposed) || FrameMeetsList(s, oldArea) || FrameMeetsList(s, &cur))
            RecomputeVisRects(s);
    }
}

// [SECTION] Mapping

void MapSubWindows(WINDOW* win) {
    // Maps the whole subtree unconditionally, reopening closed and hidden descendants.
    if (!win) return;
    FreeRectList(win->visRects);
    win->visRects = GetVisibleRegions(win);
    // WE_MAP once per window: a window fully covered when first mapped has no
    // visible rectangles, so those alone cannot tell a first mapping.
    if (!(win->state & WS_EVERMAPPED)) {
        win->state |= WS_EVERMAPPED;
        SendEvent(WE_MAP, win, nullptr);
    }
    win->state |= WS_MAPPED;
    win->state &= ~(WS_DRAWN1 | WS_DRAWN2 | WS_CLOSED | WS_HIDDEN);
    for (WINDOW* c = win->child; c; c = c->next) MapSubWindows(c);
}

// Each mapped, open lower sibling that meets win's frame is remapped, since win now covers part of
// it.
void ReMapLowerSiblings(WINDOW* win) {
    if (!win) return;
    RECT_LIST f = FrameNode(win);
    for (WINDOW* s = win->next; s; s = s->next) {
        if (!(s->state & WS_MAPPED) || WinClosed(s)) continue;
        RECT_LIST sf = FrameNode(s);
        RECT_LIST* in = ClipRectsInner(&sf, &f);
        if (in) {
            FreeRectList(in);
            MapSubWindows(s);
        }
    }
}

// Coordinates are made absolute before regions are computed from them; lower siblings are fixed
// after the draw.
void MapWindow(WINDOW* win) {
    if (!win || (win != rootWindow && !win->parent)) return;
    MakeWinAbsolute(win);
    MapSubWindows(win);
    DrawWindow(win, 1, win->visRects);
    ReMapLowerSiblings(win);
}

void MapRootWindow() { MapWindow(rootWindow); }

// Like MapSubWindows, but windows hidden or closed (a dialog made unmapped, one shut by
// its close box) stay so with everything inside them.
static void MapShownWindows(WINDOW* win) {
    FreeRectList(win->visRects);
    win->visRects = GetVisibleRegions(win);
    win->state |= WS_MAPPED;
    // Closed and hidden flags stay and no WE_MAP is sent; unmapped or closed children are skipped
    // together with their subtrees.
    win->state &= ~(WS_DRAWN1 | WS_DRAWN2);
    for (WINDOW* c = win->child; c; c = c->next)
        if ((c->state & WS_MAPPED) && !WinClosed(c)) MapShownWindows(c);
}

void RemapWindow(WINDOW* win) {
    if (!win || (win != rootWindow && !win->parent)) return;
    MakeWinAbsolute(win);
    MapShownWindows(win);
    DrawWindow(win, 1, win->visRects);
    ReMapLowerSiblings(win);
}

// [SECTION] Moving and resizing

static void RMove(WINDOW* win, int dx, int dy, int dw, int dh, int isTop, float sx, float sy) {
    // Only the top window moves: its children follow because the caller made the subtree relative
    // first, and the root never moves.
    if (isTop && win != rootWindow) {
        win->frame.x = int16_t(win->frame.x + dx);
        win->frame.y = int16_t(win->frame.y + dy);
    }
    const bool resized = dw != 0 || dh != 0;
    if (resized) {
        RECT& f = win->frame;
        if (isTop) {
            // The factors come from the top window's old size: width 200 with dw 100 gives sx 1.5,
            // so a child at x 20 moves to 30 and, if WF_RESIZABLE, a width of 40 becomes 60.
            sx = f.w > 0 ? float(f.w + dw) / float(f.w) : 1.0f;
            sy = f.h > 0 ? float(f.h + dh) / float(f.h) : 1.0f;
            f.w = int16_t(f.w + dw);
            f.h = int16_t(f.h + dh);
        } else {
            f.x = int16_t(int(float(f.x) * sx));
            f.y = int16_t(int(float(f.y) * sy));
            if (win->flags & WF_RESIZABLE) {
                f.w = int16_t(int(float(f.w) * sx));
                f.h = int16_t(int(float(f.h) * sy));
            }
        }
    }
    SetWindowInterior(win);
    if (win->closeBox) SetCloseBoxPosition(win);
    // The resize event goes out once the interior is final, so the window can lay
    // itself out from it.
    if (resized) SendEvent(WE_RESIZE, win, nullptr);
    for (WINDOW* c = win->child; c; c = c->next) RMove(c, dx, dy, dw, dh, 0, sx, sy);
}

void RMoveWindow(WINDOW* win, int dx, int dy, int dw, int dh, int isTop) {
    if (!win) return;
    RMove(win, dx, dy, dw, dh, isTop, 1.0f, 1.0f);
}

// Walks windows from first downward: each mapped, open one other than win draws its part of the
// pending area, which is then removed so that lower windows cannot draw over it; what remains is
// painted as root background.
void GenerateExposureEvents(const RECT_LIST* rect, WINDOW* win, WINDOW* first) {
    if (!rect) return;
    RECT_LIST* pending = NewRectNode(rect->x, rect->y, rect->w, rect->h);
    // Overlay windows have planes of their own only where the hardware has them;
    // otherwise they share the normal planes and what lay under them is repainted.
    const bool overlay = win && (win->flags & WF_OVERLAY) && WM_HaveOverlay();
    for (WINDOW* t = first; t && pending; t = t->next) {
        if (t == win || WinClosed(t) || !(t->state & WS_MAPPED)) continue;
        // With overlay planes only other overlay windows repaint, and no background is drawn.
        if (overlay && !(t->flags & WF_OVERLAY)) continue;
        RECT_LIST tf = FrameNode(t);
        for (RECT_LIST* p = pending; p; p = p->next) {
            RECT_LIST* in = ClipRectsInner(p, &tf);
            if (!in) continue;
            DrawWindow(t, 3, in);
            FreeRectList(in);
        }
        pending = SubtractRectFromList(pending, &tf);
    }
    if (!overlay && rootWindow)
        for (RECT_LIST* p = pending; p; p = p->next) {
            RECT_LIST one = *p;
            one.next = one.prev = nullptr;
            DevDrawWindow(rootWindow, 1, &one);
        }
    FreeRectList(pending);
}

// The exposed area is the old frame minus the new one: frame 0,0,100,100 moved by dx 30 exposes
// 0,0,30,100; with no change it is the whole old frame.
void UpdateExposedArea(WINDOW* win, int dx, int dy, int dw, int dh, int doMove) {
    if (!win) return;
    RECT_LIST* oldArea = MakeWinRectList(win);
    if (!oldArea) return;
    RECT_LIST* exposed = nullptr;
    if (dx || dy || dw || dh) {
        RECT_LIST nf = {int16_t(win->frame.x + dx), int16_t(win->frame.y + dy), int16_t(win->frame.w + dw),
                        int16_t(win->frame.h + dh), nullptr, nullptr};
        RECT_LIST* r = ClipRectsOuter(oldArea, &nf);
        // The list is copied when the clip returns oldArea itself, so the two lists freed at the
        // end are never the same.
        exposed = (r == oldArea) ? CopyRectList(oldArea) : r;
    } else {
        exposed = CopyRectList(oldArea);
    }
    if (doMove) {
        // Relative first so the children move with the window; MapWindow then makes it absolute
        // and draws it.
        MakeWinRelative(win);
        RMoveWindow(win, dx, dy, dw, dh, 1);
        MapWindow(win);
    }
    UpdateVisRects(win, oldArea, exposed);
    const uint16_t mapped = win->state & WS_MAPPED;
    // Only the bit win had is restored after the repaint, so a window that was unmapped stays
    // unmapped.
    win->state &= ~WS_MAPPED;
    if (rootWindow)
        for (RECT_LIST* r = exposed; r; r = r->next) {
            RECT_LIST one = *r;
            one.next = one.prev = nullptr;
            GenerateExposureEvents(&one, win, rootWindow->child);
        }
    win->state |= mapped;
    FreeRectList(exposed);
    FreeRectList(oldArea);
}

// [SECTION] Raising and lowering

void MakeTopSibling(WINDOW* win) {
    if (!win || !win->parent || win->parent->child == win) return;
    // A plain relink: closing the window on the way (as a delete would) would repaint
    // the area under it for nothing and drop its keyboard and modal focus.
    WINDOW* p = win->parent;
    Unlink(win);
    // Insert also reapplies the flag policy; MapWindow draws the window and remaps the lower
    // siblings it covers.
    Insert(p, win, p != rootWindow);
    MapWindow(win);
    UpdateVisRects(win, nullptr, nullptr);
}

void MakeBottomSibling(WINDOW* win) {
    if (!win || !win->parent) return;
    WINDOW* p = win->parent;
    // A window already at the bottom is raised to the top instead.
    if (p->child->prev == win) {
        MakeTopSibling(win);
        return;
    }
    Unlink(win);
    LinkLast(p, win);
    MapWindow(win);
    // The siblings now above it gain the area they overlap: recompute them and
    // repaint the window's frame bottom-up so they appear over it.
    RECT_LIST f = FrameNode(win);
    for (WINDOW* s = p->child; s && s != win; s = s->next)
        if ((s->state & WS_MAPPED) && !WinClosed(s) && FrameMeetsList(s, &f)) MapSubWindows(s);
    DrawWindow(p, 3, &f);
}

// [SECTION] Closing, deleting, freeing

void MarkWindowClosed(WINDOW* win) {
    if (!win) return;
    win->state |= WS_CLOSED;
    win->state &= ~WS_MAPPED;
    for (WINDOW* c = win->child; c; c = c->next) MarkWindowClosed(c);
}

// A closed window and everything in it must not keep the keyboard, modal or
// mouse focus.
static void ForgetSubtree(WINDOW* win) {
    for (WINDOW* c = win->child; c; c = c->next) ForgetSubtree(c);
    WM_ForgetWindow(win);
}

// The subtree is marked closed before the repaint so none of it is drawn there; DeleteWindow then
// sees it closed and does not close it again.
void CloseWindow(WINDOW* win, int free) {
    if (!win) return;
    MarkWindowClosed(win);
    ForgetSubtree(win);
    if (win->flags & WF_OVERLAY) DevClearOverlayFrame(win);
    UpdateExposedArea(win, 0, 0, 0, 0, 0);
    ReMapLowerSiblings(win);
    if (free) DeleteWindow(win, 1);
}

// With free 0 the unlinked record stays valid and may be inserted again.
void DeleteWindow(WINDOW* win, int free) {
    if (!win) return;
    if (!WinClosed(win)) {
        CloseWindow(win, 0);
    } else {
        win->state &= ~WS_MAPPED;
        ForgetSubtree(win);
    }
    Unlink(win);
    if (free) FreeWindow(win);
}

// Children are freed before their parent's record; sibling links are not touched, so the top
// window must already be unlinked.
static void FreeTree(WINDOW* win) {
    WM_ForgetWindow(win);
    WM_EventsForget(win);
    DeleteWindowTimers(win);
    if (WM_ViewportWindow() == win) WM_SetViewportWindow(nullptr);
    WINDOW* c = win->child;
    while (c) {
        // next is read first because FreeTree releases c.
        WINDOW* next = c->next;
        FreeTree(c);
        c = next;
    }
    win->child = nullptr;
    // With WS_OWNSDATA the two data blocks are freed here; otherwise WE_DISPOSE lets the event
    // function release its own.
    if (win->state & WS_OWNSDATA) {
        if (win->userData) SMBUF_Free(win->userData);
        if (win->auxData) SMBUF_Free(win->auxData);
    } else {
        SendEvent(WE_DISPOSE, win, nullptr);
    }
    FreeBorder(win->border);
    FreeCloseBox(win->closeBox);
    FreeTitle(win->title);
    FreeRectList(win->visRects);
    // Freeing the root clears the global, so nothing keeps using the freed record.
    if (win == rootWindow) rootWindow = nullptr;
    SMBUF_Free(win);
}

void FreeWindow(WINDOW* win) {
    if (!win) return;
    // Still in the tree: take it out properly (closing repaints what it covered)
    // so that no sibling or parent keeps a pointer to the freed record.
    if (win->parent) DeleteWindow(win, 0);
    FreeTree(win);
}

// Sends WE_DISPOSE to every descendant before its own children, but not to win; nothing is freed.
void GenDisposeWindow(WINDOW* win) {
    if (!win) return;
    for (WINDOW* c = win->child; c; c = c->next) {
        SendEvent(WE_DISPOSE, c, nullptr);
        GenDisposeWindow(c);
    }
}

// The small-block pool goes last, since window records and frame parts come from it.
void FreeAllWindows() {
    if (rootWindow) FreeWindow(rootWindow);
    rootWindow = nullptr;
    WM_SetViewportWindow(nullptr);
    DeleteAllTimers();
    SMBUF_Dispose();
}

// [SECTION] Events

int SendEvent(int event, WINDOW* win, void* data) {
    // Gives -1 for a null window or a missing event function, otherwise the function's result.
    if (!win || !win->eventFunc) return -1;
    return win->eventFunc(event, win, data);
}

int DF_EventFunc(int event, WINDOW*, void*) {
    return event == WE_LEFT_DOWN || event == WE_MIDDLE_DOWN || event == WE_RIGHT_DOWN;
}
