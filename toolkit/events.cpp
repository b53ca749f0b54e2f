// events.cpp - the event loop and its redraw coalescing, and the window manager's
// button routing. Start-up is in wminit.cpp, input translation in input.cpp, drag
// outlines in outline.cpp; the state they share is in evstate.h.
#include "toolkit/events.h"

#include <time.h>

#include <cmath>

#include "platform/gfx.h"
#include "toolkit/evstate.h"
#include "toolkit/focus.h"
#include "toolkit/timers.h"
#include "toolkit/windraw.h"

// The one instance of the event module's shared state; the loop, the routing here, input
// translation and the drag outline code all read and write it.
EVENT_STATE em;

// Length of one idle step: timers tick once for each full step in which the queue stayed empty.
static const int kIdleStepMs = 100;

// The monotonic clock, so changes to the wall clock never move redraw deadlines or idle steps; for
// example 2 s and 500000000 ns give 2500.0 ms.
double WM_NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

int WM_HaveOverlay() { return em.overlayplanes > 0 || em.pupplanes > 0; }

EVENT_DISPATCH& WM_Dispatch() { return em.dispatch; }

void WM_ProgramWindow(int* x, int* y, int* w, int* h) {
    *x = em.rootWinX;
    *y = em.rootWinY;
    *w = em.rootWinXsz;
    *h = em.rootWinYsz;
}

uint16_t WM_ModifierBits() { return em.modifierBits; }

void WM_SetSimulateIndigo(int on) { em.SimulateIndigo = on; }
int WM_SimulateIndigo() { return em.SimulateIndigo; }
// Out-of-range values fall back to 1: 5.0 becomes 1.0, while 0.5 and 4.0 are kept; NaN fails both
// comparisons and also gives 1.
void WM_SetScale(float s) { em.scale = s >= 0.5f && s <= 4.0f ? s : 1.0f; }
float WM_Scale() { return em.scale; }

WINDOW* WM_AnimateWindow() { return em.animate_window; }

// Returns the old count so a caller can put it back after exercising the other path.
int WM_SetOverlayPlanes(int n) {
    const int old = em.overlayplanes;
    em.overlayplanes = n;
    return old;
}

void set_animate_mouse(char on, WINDOW* win) {
    em.animate_mouse = on ? 1 : 0;
    em.animate_window = win;
}

// Numbers outside 0..2 leave the cursor as it is and report the one the graphics layer has now.
short SetCursor(short n) {
    if (n < 0 || n > 2) return short(gfx_getcursor());
    gfx_setcursor(n);
    return n;
}

// Clears every pointer the event module holds to win. Hover is cleared through WM_SetHoverWindow,
// so motion queuing is also turned off when no button is held.
void WM_EventsForget(WINDOW* win) {
    if (!win) return;
    if (em.EM_cwp == win) em.EM_cwp = nullptr;
    if (em.EM_dialwp == win) em.EM_dialwp = nullptr;
    if (em.animate_window == win) {
        em.animate_window = nullptr;
        em.animate_mouse = 0;
    }
    OutlineForget(win);
    if (em.hoverWindow == win) WM_SetHoverWindow(nullptr);
}

// [SECTION] Redraw

void WM_RootRedraw(int dw, int dh) {
    if (!rootWindow) return;
    // A size change of zero is a plain repaint: the root's whole frame goes to DrawWindow as a
    // single rectangle.
    if (dw == 0 && dh == 0) {
        RECT_LIST f = {rootWindow->frame.x, rootWindow->frame.y, rootWindow->frame.w, rootWindow->frame.h,
                       nullptr, nullptr};
        DrawWindow(rootWindow, 1, &f);
        return;
    }
    // Children are scaled in the parent-relative form; MapWindow makes them absolute
    // again (and keeps them inside the new root).
    MakeWinRelative(rootWindow);
    RMoveWindow(rootWindow, 0, 0, dw, dh, 1);
    RemapWindow(rootWindow);
}

static void DoRootRedraw() {
    // Keeps the old size so the callback gets deltas; 800 x 600 growing to 1024 x 768 gives dw 224
    // and dh 168.
    const int oldW = em.rootWinXsz, oldH = em.rootWinYsz;
    gfx_getorigin(&em.rootWinX, &em.rootWinY);
    gfx_getsize(&em.rootWinXsz, &em.rootWinYsz);
    // Clearing the viewport window makes the next WM_SetInteriorViewport set it again, since
    // tracking only resets it when it differs from the target.
    WM_SetViewportWindow(nullptr);
    gfx_reshapeviewport();
    if (em.dispatch.EM_RedrawFunc) em.dispatch.EM_RedrawFunc(em.rootWinXsz - oldW, em.rootWinYsz - oldH);
}

static void ServiceRedraw() {
    // Once the coalescing deadline passes, the burst becomes one due redraw; the outline is hidden
    // around it so the pixels saved under it stay current.
    if (em.ontimer && WM_NowMs() >= em.redrawDeadline) {
        em.ontimer = 0;
        em.doredraw = 1;
    }
    if (em.doredraw) {
        em.doredraw = 0;
        const int hidden = HideOutline();
        DoRootRedraw();
        ShowOutline(hidden);
    }
}

// Timers may redraw windows under a drag outline; the pixels kept under it would be
// stale, so the outline is taken away while they run.
static void TickTimers() {
    const int hidden = HideOutline();
    CheckTimers();
    ShowOutline(hidden);
}

// [SECTION] The loop

// Waits for the next event to dispatch, ticking timers once per full 100 ms of empty
// queue. False when the loop should return instead (exit requested, or mode 2 with
// nothing queued).
static bool WaitForEvent(int mode) {
    for (;;) {
        if (em.exitRequest) return false;
        ServiceRedraw();
        const int dev = gfx_qtest();
        if (dev) {
            // Input restarts the idle step, so a timer tick always needs a full 100 ms without
            // input.
            em.idleStepStart = -1;
            // With no burst being coalesced, the event is dispatched at once.
            if (!em.ontimer) return true;
            // A redraw is pending: further redraw requests are part of the burst, other
            // input waits until the redraw has been done.
            if (dev == GFX_REDRAW) {
                // Further redraw requests are read and dropped, because the single pending root
                // redraw covers them.
                short v;
                gfx_qread(&v);
                continue;
            }
            // Other input sleeps out the rest of the deadline, then loops so ServiceRedraw runs
            // before the input is read. For example, 1250.4 ms left gives 1 s and 250400000 ns.
            const double left = em.redrawDeadline - WM_NowMs();
            if (left > 0) {
                struct timespec ts = {time_t(left / 1000), long(std::fmod(left, 1000.0) * 1e6)};
                nanosleep(&ts, nullptr);
            }
            continue;
        }
        double now = WM_NowMs();
        // Mode 2 never waits: it ticks only when 100 ms have passed since the last tick, then
        // returns.
        if (mode == 2) {
            if (now - em.lastTick >= kIdleStepMs) {
                em.lastTick = now;
                TickTimers();
            }
            return false;
        }
        // The wait is the rest of the current step, cut short by a pending redraw deadline. A step
        // begun at 1000 with now at 1030 waits 70 ms, or 20 ms if the deadline is at 1050.
        if (em.idleStepStart < 0) em.idleStepStart = now;
        double wait = kIdleStepMs - (now - em.idleStepStart);
        if (em.ontimer && em.redrawDeadline - now < wait) wait = em.redrawDeadline - now;
        // The wait is rounded up so the wake-up never comes before the step ends; input arriving
        // during the wait loops back to dispatch it.
        if (wait > 0 && gfx_qwait(int(std::ceil(wait))) != 0) continue;
        now = WM_NowMs();
        // The tick happens only if the full step has passed and the queue is still empty.
        if (now - em.idleStepStart >= kIdleStepMs && !gfx_qtest()) {
            em.idleStepStart = -1;
            em.lastTick = now;
            TickTimers();
        }
    }
}

int GetEvents(int mode) {
    for (;;) {
        if (!WaitForEvent(mode)) break;
        short value = 0;
        const int dev = gfx_qread(&value);
        TranslateInput(dev, value);
        // Modes 1 and 2 stop after one dispatched event.
        if (em.exitRequest || mode != 0) break;
    }
    // The request is cleared on the way out, so a later GetEvents call runs again.
    em.exitRequest = 0;
    return 0;
}

void ExitGetEvents() { em.exitRequest = 1; }

// [SECTION] Button routing

static int ButtonOf(int event) {
    // Each button's codes form a contiguous range from its down code to its up code; anything
    // outside all three ranges is 0.
    if (event >= WE_LEFT_DOWN && event <= WE_LEFT_UP) return 1;
    if (event >= WE_MIDDLE_DOWN && event <= WE_MIDDLE_UP) return 2;
    if (event >= WE_RIGHT_DOWN && event <= WE_RIGHT_UP) return 3;
    return 0;
}

// Root coordinates become interior ones: a point at (150, 80) in a window whose inner area starts
// at (100, 50) becomes (50, 30).
static WE_MOUSE_REC Interior(const WE_MOUSE_REC& root, const WINDOW* w) {
    WE_MOUSE_REC r = root;
    r.x = int16_t(root.x - w->inner.x);
    r.y = int16_t(root.y - w->inner.y);
    return r;
}

static bool InInterior(const WINDOW* w, int x, int y) {
    return InRect(x, y, w->inner.x, w->inner.y, w->inner.w, w->inner.h);
}

static bool InCloseBox(const WINDOW* w, int x, int y) {
    const CLOSE_BOX* c = w->closeBox;
    return c && InRect(x, y, w->frame.x + w->closeBoxX, w->frame.y + w->closeBoxY, c->width, c->height);
}

// The close box drawn over the window's visible parts.
static void DrawCloseBoxVisible(WINDOW* w, int hilite) {
    // Each visible rectangle is copied with its links cleared, so the screen mask takes just that
    // one rectangle while the box is drawn through it.
    for (const RECT_LIST* r = w->visRects; r; r = r->next) {
        RECT_LIST one = *r;
        one.next = one.prev = nullptr;
        DevSetScreenMask(rootWindow, &one);
        DevDrawCloseBox(w, hilite);
    }
    gfx_gflush();
}

// Whether the close box is drawn highlighted now; tracking redraws only when this changes, and the
// release draws it plain again.
static int closeBoxLit = 0;

static void Raise(WINDOW* w) {
    // Neither the root nor any window is raised while an event focus (modal window) is set.
    if (w != rootWindow && !WM_EventFocus()) MakeTopSibling(w);
}

static void StartMoveOf(WE_MOUSE_REC* rec, WINDOW* w) {
    // The frame is given relative to the parent's interior, with the root as parent for top-level
    // windows: a frame at (120, 90) under an inner area at (100, 50) gives (20, 40).
    WINDOW* p = w->parent ? w->parent : rootWindow;
    WM_StartMove(rec, w->frame.x - p->inner.x, w->frame.y - p->inner.y, w->frame.w, w->frame.h, p);
}

// Animation pass of track and up events: the animated window under the pointer gets
// them first (in its interior coordinates). A release goes to the animated window
// wherever the pointer is: over another window, or outside the program window (the X
// server reports such points during a drag and as other programs' windows come and
// go), it would otherwise be lost and the drag would never end. Returns 1 when the
// event is handled.
static int AnimatePass(int event, WE_MOUSE_REC* rec) {
    if (!em.animate_mouse || !rootWindow) return 0;
    short where = 0;
    WINDOW* w = FindWindow(rootWindow->child, rec->x, rec->y, &where);
    const bool up = event == WE_LEFT_UP || event == WE_MIDDLE_UP || event == WE_RIGHT_UP;
    // A release over another window, or over nothing, is still delivered to the animated window,
    // as if in its content.
    if (up && em.animate_window && w != em.animate_window) {
        w = em.animate_window;
        where = WP_CONTENT;
    }
    if (!w) return 0;
    // Other windows under the pointer get nothing while animating; the event counts as handled.
    if (w != em.animate_window) return 1;
    WE_MOUSE_REC r = Interior(*rec, w);
    r.where = where;
    WM_SetInteriorViewport(w);
    return SendEvent(event, w, &r) > 0;
}

int WM_MouseDown(int event, WE_MOUSE_REC* rec) {
    if (!rootWindow || !rec) return 0;
    // While one button holds a press, a press of another button is refused unless an animation is
    // running.
    if (WM_Press().curWin && !em.animate_mouse) return 0;  // a second button during a press
    short where = 0;
    WINDOW* w = FindWindow(rootWindow->child, rec->x, rec->y, &where);
    if (!w) return 0;
    // Outside the event focus window's tree, presses are dropped and the press status is cleared.
    if (WM_EventFocus() && !DescendantOf(w, WM_EventFocus())) {
        ClearCurWinStatus(rec);
        return 0;
    }
    WM_Press().curWhere = where;
    WM_Press().curButton = event;
    WM_Press().curOut = 0;
    rec->where = where;
    const int button = ButtonOf(event);
    switch (where) {
    case WP_CONTENT:
        // Content presses go to the innermost window with an event function, then up its parents
        // until one returns > 0; that window holds the press and gets the track and up events.
        for (WINDOW* t = w; t && t != rootWindow; t = t->parent) {
            if (!t->eventFunc) continue;
            WE_MOUSE_REC r = Interior(*rec, t);
            WM_SetInteriorViewport(t);
            if (SendEvent(event, t, &r) > 0) {
                WM_Press().curWin = t;
                return 1;
            }
        }
        ClearCurWinStatus(rec);
        return 0;
    case WP_CLOSEBOX:
        // Here only the right button arms the close box.
        if (button == 3) {
            WM_Press().curWin = w;
            closeBoxLit = 1;
            DrawCloseBoxVisible(w, 1);
            return 1;
        }
        ClearCurWinStatus(rec);
        return 0;
    case WP_TITLE:
        // On the title bar the right button raises; other buttons move the window unless it is the
        // root or WF_FIXED.
        if (button == 3) {
            Raise(w);
        } else if (w != rootWindow && !(w->flags & WF_FIXED)) {
            WM_Press().curWin = w;
            StartMoveOf(rec, w);
            return 1;
        }
        ClearCurWinStatus(rec);
        return 0;
    default:  // edges and corners
        // On edges and corners the left button resizes resizable windows, the middle one moves,
        // and the right one raises.
        if (button == 1 && w != rootWindow && (w->flags & WF_RESIZABLE)) {
            WM_Press().curWin = w;
            WM_StartResize(rec, w, where);
            return 1;
        }
        if (button == 2 && w != rootWindow && !(w->flags & WF_FIXED)) {
            WM_Press().curWin = w;
            StartMoveOf(rec, w);
            return 1;
        }
        if (button == 3) Raise(w);
        ClearCurWinStatus(rec);
        return 0;
    }
}

// The start of track and up handling: the animation pass, then the window holding
// the press when the event is for the pressed button. Null with *result set otherwise.
static WINDOW* PressTarget(int event, WE_MOUSE_REC* rec, int* result) {
    *result = 0;
    if (!rec) return nullptr;
    if (em.animate_mouse && AnimatePass(event, rec)) {
        *result = 1;
        return nullptr;
    }
    // Track and up events of a button other than the pressed one are ignored: a left press ignores
    // middle tracking.
    if (!WM_Press().curWin || ButtonOf(event) != ButtonOf(WM_Press().curButton)) return nullptr;
    return WM_Press().curWin;
}

int WM_MouseTrack(int event, WE_MOUSE_REC* rec) {
    int result;
    WINDOW* w = PressTarget(event, rec, &result);
    if (!w) return result;
    const int button = ButtonOf(event);
    switch (WM_Press().curWhere) {
    case WP_CONTENT: {
        if (WM_ViewportWindow() != w) WM_SetInteriorViewport(w);
        // Leaving and re-entering the interior each send one WE_LEAVE or WE_ENTER, as curOut
        // records; motion outside the interior is not forwarded.
        if (!InInterior(w, rec->x, rec->y)) {
            if (!WM_Press().curOut) {
                WM_Press().curOut = 1;
                SendEvent(WE_LEAVE, w, nullptr);
            }
            return 1;
        }
        if (WM_Press().curOut) {
            WM_Press().curOut = 0;
            SendEvent(WE_ENTER, w, nullptr);
        }
        WE_MOUSE_REC r = Interior(*rec, w);
        r.where = int16_t(WM_Press().curWhere);
        SendEvent(event, w, &r);
        return 1;
    }
    case WP_CLOSEBOX: {
        const int in = InCloseBox(w, rec->x, rec->y);
        if (in != closeBoxLit) {
            closeBoxLit = in;
            DrawCloseBoxVisible(w, in);
        }
        return 1;
    }
    case WP_TITLE:
        if (button != 3) WM_TrackMove(rec);
        return 1;
    default:
        if (button == 1) WM_TrackResize(rec);
        else if (button == 2) WM_TrackMove(rec);
        return 1;
    }
}

int WM_MouseUp(int event, WE_MOUSE_REC* rec) {
    int result;
    WINDOW* w = PressTarget(event, rec, &result);
    if (!w) return result;
    const int button = ButtonOf(event);
    switch (WM_Press().curWhere) {
    case WP_CONTENT: {
        WE_MOUSE_REC r = Interior(*rec, w);
        r.where = int16_t(WM_Press().curWhere);
        WM_SetInteriorViewport(w);
        if (!InInterior(w, rec->x, rec->y)) {
            if (!WM_Press().curOut) SendEvent(WE_LEAVE, w, nullptr);
            SendEvent(WE_UP_OUTSIDE, w, &r);
        } else {
            if (WM_Press().curOut) SendEvent(WE_ENTER, w, nullptr);
            // The release position is sent first as the code just before the up code, then the up
            // itself, but only if the press still belongs to w after that first call.
            SendEvent(event - 1, w, &r);
            if (WM_Press().curWin == w) SendEvent(event, w, &r);
        }
        break;
    }
    case WP_CLOSEBOX:
        if (closeBoxLit) DrawCloseBoxVisible(w, 0);
        closeBoxLit = 0;
        if (InCloseBox(w, rec->x, rec->y)) {
            // The press is cleared before CloseWindow runs; a positive answer to WE_CLOSE passes 0
            // as its second argument, any other answer passes 1.
            const int keep = SendEvent(WE_CLOSE, w, nullptr);
            ClearCurWinStatus(rec);
            CloseWindow(w, keep > 0 ? 0 : 1);
            return 1;
        }
        break;
    default: {
        // The middle button on an edge moved the window, as on the title bar.
        const bool move = WM_Press().curWhere == WP_TITLE || button == 2;
        RECT start;
        if (OutlineStart(&start)) {
            const RECT r = move ? WM_EndMove(rec) : WM_EndResize(rec);
            // Comparing the end with the start rectangle: a start of (20, 40, 200, 100) and an end
            // of (35, 40, 200, 100) give dx 15, so the area is updated, the window raised and
            // EM_MovedFunc called; no change redraws nothing.
            const int dx = r.x - start.x, dy = r.y - start.y, dw = r.w - start.w, dh = r.h - start.h;
            ClearCurWinStatus(rec);
            if (dx || dy || dw || dh) {
                UpdateExposedArea(w, dx, dy, dw, dh, 1);
                MakeTopSibling(w);
                if (move && em.dispatch.EM_MovedFunc) em.dispatch.EM_MovedFunc(w);
            }
            return 1;
        }
        break;
    }
    }
    ClearCurWinStatus(rec);
    return 1;
}

int WM_MouseWheel(WE_WHEEL_REC* rec) {
    // Wheel notches are ignored during a press or an animation; otherwise they are routed like
    // content presses, innermost window first.
    if (!rootWindow || !rec || WM_Press().curWin || em.animate_mouse) return 0;
    short where = 0;
    WINDOW* w = FindWindow(rootWindow->child, rec->x, rec->y, &where);
    if (!w || where != WP_CONTENT) return 0;
    if (WM_EventFocus() && !DescendantOf(w, WM_EventFocus())) return 0;
    for (WINDOW* t = w; t && t != rootWindow; t = t->parent) {
        if (!t->eventFunc) continue;
        WE_WHEEL_REC r = *rec;
        r.x = int16_t(rec->x - t->inner.x);
        r.y = int16_t(rec->y - t->inner.y);
        WM_SetInteriorViewport(t);
        if (SendEvent(WE_WHEEL, t, &r) > 0) return 1;
    }
    return 0;
}

int RootWinEventFunc(int event, WINDOW*, void* data) {
    WE_MOUSE_REC* rec = static_cast<WE_MOUSE_REC*>(data);
    switch (event) {
    case WE_LEFT_DOWN:
    case WE_MIDDLE_DOWN:
    // These cases read data as a mouse record; any other event is declined with 0.
    case WE_RIGHT_DOWN: return WM_MouseDown(event, rec);
    case WE_LEFT_TRACK:
    case WE_MIDDLE_TRACK:
    case WE_RIGHT_TRACK: return WM_MouseTrack(event, rec);
    case WE_LEFT_UP:
    case WE_MIDDLE_UP:
    case WE_RIGHT_UP: return WM_MouseUp(event, rec);
    default: return 0;
    }
}

// [SECTION] Hover

void WM_SetHoverWindow(WINDOW* win) {
    // Setting the same window again changes nothing, so its hoverOver flag survives.
    if (em.hoverWindow == win) return;
    em.hoverWindow = win;
    // The new window has not yet had a positioned hover, so leaving before one sends no null
    // WE_HOVER.
    em.hoverOver = 0;
    // Motion is queued while a button is held anyway; between presses only for hovering.
    if (win) {
        gfx_qdevice(GFX_MOUSEX);
        gfx_qdevice(GFX_MOUSEY);
    } else if (em.buttonMask == 0) {
        gfx_unqdevice(GFX_MOUSEX);
        gfx_unqdevice(GFX_MOUSEY);
    }
}

WINDOW* WM_HoverWindow() { return em.hoverWindow; }

void WM_Hover() {
    WINDOW* h = em.hoverWindow;
    if (!h || !rootWindow) return;
    const WE_MOUSE_REC rec = WM_PointerRec();
    short where = 0;
    // While a button is held, a press is tracked or an animation runs, no hit test is made, so the
    // pointer counts as not over the window.
    WINDOW* w = em.buttonMask || em.animate_mouse || WM_Press().curWin
                    ? nullptr
                    : FindWindow(rootWindow->child, rec.x, rec.y, &where);
    const bool over = w == h && where == WP_CONTENT && InInterior(h, rec.x, rec.y) &&
                      (!WM_EventFocus() || DescendantOf(h, WM_EventFocus()));
    if (!over) {
        // Only the first position off the window sends the null-data WE_HOVER; later ones send
        // nothing until it is over again.
        if (em.hoverOver) {
            em.hoverOver = 0;
            SendEvent(WE_HOVER, h, nullptr);
        }
        return;
    }
    em.hoverOver = 1;
    WE_MOUSE_REC r = Interior(rec, h);
    r.where = WP_CONTENT;
    WM_SetInteriorViewport(h);
    SendEvent(WE_HOVER, h, &r);
}
