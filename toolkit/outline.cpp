// outline.cpp - moving and resizing windows by a drag outline drawn over the screen,
// with the pixels under it kept and put back.
#include <cmath>
#include <vector>

#include "platform/gfx.h"
#include "toolkit/colors.h"
#include "toolkit/evstate.h"
#include "toolkit/windraw.h"

// [SECTION] Outline moves and resizes

namespace {
struct MoveState {
    int active;         // 1 move, 2 resize
    WINDOW* parent;     // the outline is relative to its interior
    RECT bounds;        // relative to the parent's interior
    RECT start, cur;    // outline
    int px, py;         // pointer at the start, root pixels
    float aspect;       // w / h at the start
    int part;           // WP_ part being dragged (resize)
    int flags;          // window flags (WF_ASPECT)
    int drawn;
    std::vector<uint32_t> saved[4];  // pixels under the outline's four sides
    RECT strips[4];                   // root pixels, x, y, w, h
};
MoveState mv;
}  // namespace

void WM_SetMoveBounds(int x, int y, int w, int h) { mv.bounds = RECT{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

// The outline's sides in root pixels, clipped to the parent's interior.
static void OutlineStrips(RECT o, RECT* s) {
    const RECT& pin = mv.parent ? mv.parent->inner : RECT{0, 0, 0, 0};
    const int x0 = pin.x + o.x + 1, y0 = pin.y + o.y + 1;
    const int x1 = pin.x + o.x + o.w - 1, y1 = pin.y + o.y + o.h - 1;
    const RECT raw[4] = {{int16_t(x0), int16_t(y0), int16_t(x1 - x0 + 1), 1},
                         {int16_t(x0), int16_t(y1), int16_t(x1 - x0 + 1), 1},
                         {int16_t(x0), int16_t(y0), 1, int16_t(y1 - y0 + 1)},
                         {int16_t(x1), int16_t(y0), 1, int16_t(y1 - y0 + 1)}};
    for (int i = 0; i < 4; i++) {
        int ax = raw[i].x, ay = raw[i].y, bx = raw[i].x + raw[i].w, by = raw[i].y + raw[i].h;
        if (ax < pin.x) ax = pin.x;
        if (ay < pin.y) ay = pin.y;
        if (bx > pin.x + pin.w) bx = pin.x + pin.w;
        if (by > pin.y + pin.h) by = pin.y + pin.h;
        s[i] = RECT{int16_t(ax), int16_t(ay), int16_t(bx > ax ? bx - ax : 0), int16_t(by > ay ? by - ay : 0)};
    }
}

static void DrawOutline() {
    if (mv.drawn || !mv.parent) return;
    if (WM_HaveOverlay()) {
        DevSetWindowViewport(mv.parent, nullptr, 1);
        gfx_drawmode(GFX_OVERDRAW);
        SETcolorPacked(SYSCLR[3], 2);
        gfx_recti(mv.cur.x + 1, mv.cur.y + 1, mv.cur.x + mv.cur.w - 1, mv.cur.y + mv.cur.h - 1);
        gfx_drawmode(GFX_NORMALDRAW);
        mv.drawn = 1;
        return;
    }
    // No overlay planes: the outline goes into the normal planes over what is on the
    // screen, and the pixels under it are kept to put back when it moves on.
    OutlineStrips(mv.cur, mv.strips);
    for (int i = 0; i < 4; i++) {
        const RECT& s = mv.strips[i];
        mv.saved[i].assign(size_t(s.w > 0 && s.h > 0 ? s.w * s.h : 0), 0);
        if (!mv.saved[i].empty()) gfx_lrectread(s.x, s.y, s.x + s.w - 1, s.y + s.h - 1, mv.saved[i].data());
    }
    DevSetRootViewport();
    SETcolorPacked(SYSCLR[3], 2);
    for (const RECT& s : mv.strips)
        if (s.w > 0 && s.h > 0) gfx_rectfi(s.x, s.y, s.x + s.w - 1, s.y + s.h - 1);
    gfx_gflush();
    mv.drawn = 1;
}

static void EraseOutline() {
    if (!mv.drawn) return;
    mv.drawn = 0;
    if (WM_HaveOverlay()) {
        if (!mv.parent) return;
        DevSetWindowViewport(mv.parent, nullptr, 1);
        gfx_drawmode(GFX_OVERDRAW);
        SETcolorPacked(SYSCLR[0], 2);
        gfx_recti(mv.cur.x + 1, mv.cur.y + 1, mv.cur.x + mv.cur.w - 1, mv.cur.y + mv.cur.h - 1);
        gfx_drawmode(GFX_NORMALDRAW);
        return;
    }
    DevSetRootViewport();
    for (int i = 0; i < 4; i++) {
        const RECT& s = mv.strips[i];
        const std::vector<uint32_t>& px = mv.saved[i];
        if (px.empty()) continue;
        // Put the pixels back as runs of one colour (a strip is one pixel thick).
        const bool horizontal = s.h == 1;
        const int n = int(px.size());
        int k = 0;
        while (k < n) {
            int e = k + 1;
            while (e < n && px[size_t(e)] == px[size_t(k)]) e++;
            gfx_cpack(px[size_t(k)] & 0xFFFFFFu);
            if (horizontal) gfx_rectfi(s.x + k, s.y, s.x + e - 1, s.y);
            else gfx_rectfi(s.x, s.y + k, s.x, s.y + e - 1);
            k = e;
        }
        mv.saved[i].clear();
    }
    gfx_gflush();
}

static void StartOutline(WE_MOUSE_REC* rec, RECT r, WINDOW* parent, int kind) {
    mv.active = kind;
    mv.parent = parent ? parent : rootWindow;
    mv.start = mv.cur = r;
    mv.px = rec->x;
    mv.py = rec->y;
    mv.aspect = r.h > 0 ? float(r.w) / float(r.h) : 1.0f;
    mv.drawn = 0;
    if (mv.parent) mv.bounds = RECT{0, 0, mv.parent->inner.w, mv.parent->inner.h};
    if (!WM_HaveOverlay()) SetCursor(2);
    DrawOutline();
}

void WM_StartMove(WE_MOUSE_REC* rec, int x, int y, int w, int h, WINDOW* parent) {
    StartOutline(rec, RECT{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}, parent, 1);
}

static void ClampMove(RECT& r) {
    const RECT& b = mv.bounds;
    if (r.x < b.x) r.x = b.x;
    if (r.y < b.y) r.y = b.y;
    if (r.x + r.w > b.x + b.w) r.x = int16_t(b.x + b.w - r.w);
    if (r.y + r.h > b.y + b.h) r.y = int16_t(b.y + b.h - r.h);
}

// The drag outline at r (nothing when it is already drawn there).
static void MoveOutlineTo(const RECT& r) {
    if (mv.drawn && r.x == mv.cur.x && r.y == mv.cur.y && r.w == mv.cur.w && r.h == mv.cur.h) return;
    EraseOutline();
    mv.cur = r;
    DrawOutline();
}

// Ends a move or resize: the outline goes, the cursor comes back; the last rectangle.
static RECT EndOutline() {
    EraseOutline();
    if (!WM_HaveOverlay()) SetCursor(0);
    mv.active = 0;
    return mv.cur;
}

void WM_TrackMove(WE_MOUSE_REC* rec) {
    if (!mv.active) return;
    RECT r = mv.start;
    r.x = int16_t(r.x + rec->x - mv.px);
    r.y = int16_t(r.y + rec->y - mv.py);
    ClampMove(r);
    MoveOutlineTo(r);
}

RECT WM_EndMove(WE_MOUSE_REC* rec) {
    if (rec) WM_TrackMove(rec);
    return EndOutline();
}

void WM_StartResizeRect(WE_MOUSE_REC* rec, int x, int y, int w, int h, int part, int flags, WINDOW* parent) {
    mv.part = part;
    mv.flags = flags;
    StartOutline(rec, RECT{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}, parent, 2);
}

void WM_StartResize(WE_MOUSE_REC* rec, WINDOW* win, int part) {
    if (!win) return;
    WINDOW* p = win->parent ? win->parent : rootWindow;
    const int x = win->frame.x - (p ? p->inner.x : 0), y = win->frame.y - (p ? p->inner.y : 0);
    WM_StartResizeRect(rec, x, y, win->frame.w, win->frame.h, part, win->flags, p);
}

static int RoundAway(float v) { return int(v < 0 ? v - 0.5f : v + 0.5f); }

void WM_TrackResize(WE_MOUSE_REC* rec) {
    if (!mv.active) return;
    int dx = rec->x - mv.px, dy = rec->y - mv.py;
    const int part = mv.part;
    bool left = part == WP_LEFT || part == WP_TOPLEFT || part == WP_BOTTOMLEFT;
    bool right = part == WP_RIGHT || part == WP_TOPRIGHT || part == WP_BOTTOMRIGHT;
    bool top = part == WP_TOP || part == WP_TOPLEFT || part == WP_TOPRIGHT;
    bool bottom = part == WP_BOTTOM || part == WP_BOTTOMLEFT || part == WP_BOTTOMRIGHT;
    RECT r = mv.start;
    if (mv.flags & WF_ASPECT) {
        if ((left || right) && (top || bottom)) {
            const float sign = (part == WP_TOPRIGHT || part == WP_BOTTOMLEFT) ? -1.0f : 1.0f;
            if (std::abs(dx) >= std::abs(dy)) dy = RoundAway(sign * float(dx) / mv.aspect);
            else dx = RoundAway(sign * float(dy) * mv.aspect);
        } else {
            // A single edge cannot keep the ratio: the outline moves instead.
            r.x = int16_t(r.x + dx);
            r.y = int16_t(r.y + dy);
            ClampMove(r);
            left = right = top = bottom = false;
        }
    }
    int x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    if (left) x0 += dx;
    if (right) x1 += dx;
    if (top) y0 += dy;
    if (bottom) y1 += dy;
    // At least 50 x 50, anchored at the edge that is not dragged.
    if (x1 - x0 < 50) {
        if (left) x0 = x1 - 50;
        else x1 = x0 + 50;
    }
    if (y1 - y0 < 50) {
        if (top) y0 = y1 - 50;
        else y1 = y0 + 50;
    }
    const RECT& b = mv.bounds;
    if (x0 < b.x) x0 = b.x;
    if (y0 < b.y) y0 = b.y;
    if (x1 > b.x + b.w) x1 = b.x + b.w;
    if (y1 > b.y + b.h) y1 = b.y + b.h;
    r = RECT{int16_t(x0), int16_t(y0), int16_t(x1 - x0), int16_t(y1 - y0)};
    MoveOutlineTo(r);
}

RECT WM_EndResize(WE_MOUSE_REC* rec) {
    if (rec) WM_TrackResize(rec);
    return EndOutline();
}

int HideOutline() {
    if (!mv.active || !mv.drawn) return 0;
    EraseOutline();
    return 1;
}

void ShowOutline(int hidden) {
    if (hidden && mv.active) DrawOutline();
}

void OutlineForget(WINDOW* win) {
    if (mv.parent == win) {
        mv.saved[0].clear();
        mv.saved[1].clear();
        mv.saved[2].clear();
        mv.saved[3].clear();
        mv.drawn = 0;
        mv.active = 0;
        mv.parent = nullptr;
    }
}

int OutlineStart(RECT* start) {
    if (!mv.active) return 0;
    *start = mv.start;
    return 1;
}
