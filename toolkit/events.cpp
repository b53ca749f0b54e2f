// events.cpp - start-up, the event loop, input translation and the window manager's
// button routing, outline moves and resizes.
#include "toolkit/events.h"

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "toolkit/colors.h"
#include "toolkit/focus.h"
#include "toolkit/fontman.h"
#include "platform/gfx.h"
#include "base/smallbuf.h"
#include "toolkit/timers.h"
#include "toolkit/windraw.h"

// [SECTION] Globals

DIAL_CTRL dialCtrl[WM_NUM_DIALS] = {
    {1, 0, 10000, 0, 0, -32767, 32767},    {2, 0, 20000, 0, 0, -32767, 32767},
    {3, 0, 30000, 0, 0, -32767, 32767},    {4, -40000, 40000, 0, 0, -32767, 32767},
    {5, -50000, 50000, 0, 0, -32767, 32767}, {10, 0, 1000, 1, 0, -100, 100},
    {20, 0, 2000, 1, 0, -100, 100},        {100, 0, 10000, 1, 0, -100, 100},
    {200, 0, 20000, 1, 0, -100, 100},
};

EVENT_FUNC EM_LeftDownFunc, EM_LeftTrackFunc, EM_LeftUpFunc;
EVENT_FUNC EM_MiddleDownFunc, EM_MiddleTrackFunc, EM_MiddleUpFunc;
EVENT_FUNC EM_RightDownFunc, EM_RightTrackFunc, EM_RightUpFunc;
PRINTSCREEN_FUNC EM_PrintScreenFunc;
EVENT_FUNC EM_DialEventFunc;
REDRAW_FUNC EM_RedrawFunc;
INPUTCHANGE_FUNC EM_InputChangeFunc;
QUIT_FUNC EM_QuitFunc;
WINDOW* EM_cwp;
WINDOW* EM_dialwp;

int rootWinX, rootWinY, rootWinXsz, rootWinYsz;
int SimulateIndigo;
int animate_mouse;
WINDOW* animate_window;
int ontimer, doredraw, systemisup;
int cursorplanes, pupplanes, overlayplanes, normalplanes;
int buttonMask;
uint16_t modifierBits;

static int exitRequest = 0;
static int keypadStart = 1;       // keypad types characters until num lock is first touched
static int positioned = 0;        // InitPosition ran
static int glConfigured = 0;      // InitGL ran
static double redrawDeadline = 0;  // ms, while ontimer
static double idleStepStart = -1;  // ms, start of the current idle wait step
static double lastTick = 0;        // ms, last timer tick
static int mouseX, mouseY;         // last valuator readings, bottom-up screen pixels

static const int kIdleStepMs = 100;
static const int kRedrawDelayMs = 500;

static double NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

int WM_HaveOverlay() { return overlayplanes > 0 || pupplanes > 0; }

// [SECTION] Start-up and shut-down

void InitPosition(int x, int y, int w, int h) {
    if (SimulateIndigo) gfx_simulatescreen(1024, 768);
    long sw = gfx_getgdesc(GFX_GD_XPMAX), sh = gfx_getgdesc(GFX_GD_YPMAX);
    if (SimulateIndigo) {
        sw = 1024;
        sh = 768;
    }
    XMaxScreen = sw > 0 ? int(sw) : 1280;
    YMaxScreen = sh > 0 ? int(sh) : 1024;
    XConvertRatio = YConvertRatio = 1.0f;
    if (x == -1 && y == -1) {
        x = 0;
        y = 0;
        w = XMaxScreen;
        h = YMaxScreen;
    } else if (x == 0 && y == 0 && w == -1) {
        x = 8;
        y = 8;
        w = XMaxScreen - 16;
        h = YMaxScreen - 38;
    } else {
        if (w == -1) w = XMaxScreen - x - 10;
        if (h == -1) h = YMaxScreen - y - 30;
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    rootWinX = x;
    rootWinY = YMaxScreen - y - h;
    rootWinXsz = w;
    rootWinYsz = h;
    positioned = 1;
}

int InitGL() {
    gfx_RGBmode();
    gfx_doublebuffer();
    gfx_gconfig();
    cursorplanes = int(gfx_getgdesc(GFX_GD_BITS_CURSOR));
    pupplanes = int(gfx_getgdesc(GFX_GD_BITS_PUP_SNG_CMODE));
    overlayplanes = int(gfx_getgdesc(GFX_GD_BITS_OVER_SNG_CMODE));
    if (cursorplanes < 2) cursorplanes = 0;
    if (pupplanes < 2) pupplanes = 0;
    if (overlayplanes < 2) overlayplanes = 0;
    gfx_drawmode(GFX_NORMALDRAW);
    normalplanes = int(gfx_getplanes());
    gfx_frontbuffer(1);
    gfx_backbuffer(0);
    glConfigured = 1;
    return 1;
}

static int InitEvents(const char* title, int usePosition) {
    if (usePosition)
        gfx_prefposition(rootWinX, rootWinX + rootWinXsz - 1, rootWinY, rootWinY + rootWinYsz - 1);
    if (gfx_winopen(title ? title : "") < 0) return 1;
    gfx_getorigin(&rootWinX, &rootWinY);
    gfx_getsize(&rootWinXsz, &rootWinYsz);
    gfx_reshapeviewport();
    gfx_wintitle(title ? title : "");
    gfx_ortho2(0, float(rootWinXsz), 0, float(rootWinYsz));
    // The configuration applies to the window once it exists.
    gfx_frontbuffer(1);
    gfx_backbuffer(0);
    gfx_qreset();
    static const int buttons[] = {GFX_LEFTMOUSE, GFX_MIDDLEMOUSE, GFX_RIGHTMOUSE};
    for (int b : buttons) {
        gfx_qdevice(b);
        gfx_tie(b, GFX_MOUSEX, GFX_MOUSEY);
    }
    static const int devices[] = {
        GFX_KEYBD, GFX_LEFTARROWKEY, GFX_RIGHTARROWKEY, GFX_UPARROWKEY, GFX_DOWNARROWKEY, GFX_INSERTKEY,
        GFX_DELKEY, GFX_HOMEKEY, GFX_PAGEUPKEY, GFX_ENDKEY, GFX_PAGEDOWNKEY, GFX_PRINTSCREENKEY, GFX_NUMLOCKKEY,
        GFX_PADPERIOD, GFX_PADMINUS, GFX_PADPLUS, GFX_PADENTER, GFX_LEFTSHIFTKEY, GFX_RIGHTSHIFTKEY,
        GFX_CAPSLOCKKEY, GFX_LEFTALTKEY, GFX_RIGHTALTKEY, GFX_LEFTCTRLKEY, GFX_RIGHTCTRLKEY, GFX_WINQUIT,
        GFX_REDRAW, GFX_INPUTCHANGE,
    };
    for (int d : devices) gfx_qdevice(d);
    for (int d = GFX_PAD0; d <= GFX_PAD9; d++) gfx_qdevice(d);
    for (int d = GFX_F1KEY; d <= GFX_F12KEY; d++) gfx_qdevice(d);
    for (int d = GFX_DIAL0; d <= GFX_DIAL8; d++) gfx_qdevice(d);
    mouseX = gfx_getvaluator(GFX_MOUSEX);
    mouseY = gfx_getvaluator(GFX_MOUSEY);
    WE_KEY_REC k = {5, 1, modifierBits};
    DistributeKBEvent(WE_KEY, &k);
    return 0;
}

static void ResetEventState() {
    EM_LeftDownFunc = EM_LeftTrackFunc = EM_LeftUpFunc = nullptr;
    EM_MiddleDownFunc = EM_MiddleTrackFunc = EM_MiddleUpFunc = nullptr;
    EM_RightDownFunc = EM_RightTrackFunc = EM_RightUpFunc = nullptr;
    EM_PrintScreenFunc = nullptr;
    EM_DialEventFunc = nullptr;
    EM_RedrawFunc = nullptr;
    EM_InputChangeFunc = nullptr;
    EM_QuitFunc = nullptr;
    EM_cwp = EM_dialwp = nullptr;
    animate_mouse = 0;
    animate_window = nullptr;
    ontimer = doredraw = systemisup = 0;
    buttonMask = 0;
    modifierBits = 0;
    exitRequest = 0;
    keypadStart = 1;
    idleStepStart = -1;
    for (DIAL_CTRL& d : dialCtrl) d.last = 0;
    WM_ResetFocus();
}

int InitWinMan(int flags, const char* title) {
    ResetEventState();
    InitColors("Defines.dat");
    SMBUF_Init();
    ResetPatterns();
    if (!positioned) InitPosition(0, 0, -1, -1);
    if (!glConfigured) InitGL();
    if (InitEvents(title, !(flags & WF_NOPREFPOS))) {
        // Leave nothing half set up: the layer forgets the failed display, so a later
        // attempt starts afresh.
        gfx_winclose();
        positioned = glConfigured = 0;
        return 1;
    }
    FM_Init();
    WINDOW* root = MakeWindow(0, 0, rootWinXsz, rootWinYsz, flags, title, 0, RootWinEventFunc, nullptr);
    if (!root) {
        gfx_winclose();
        positioned = glConfigured = 0;
        return 1;
    }
    SetRootWindow(root);
    EM_LeftDownFunc = EM_LeftTrackFunc = EM_LeftUpFunc = RootWinEventFunc;
    EM_MiddleDownFunc = EM_MiddleTrackFunc = EM_MiddleUpFunc = RootWinEventFunc;
    EM_RightDownFunc = EM_RightTrackFunc = EM_RightUpFunc = RootWinEventFunc;
    EM_DialEventFunc = RootWinEventFunc;
    EM_kbwp = root;
    EM_KBEventFunc = RootWinEventFunc;
    EM_RedrawFunc = WM_RootRedraw;
    EM_InputChangeFunc = WM_RootInput;
    EM_QuitFunc = WM_RootQuit;
    lastTick = NowMs();
    return 0;
}

void WM_Shutdown() {
    WM_ResetFocus();
    if (rootWindow) MarkWindowClosed(rootWindow);
    FreeAllWindows();
    FM_Init();
    gfx_winclose();
    ResetEventState();
    positioned = 0;
    glConfigured = 0;
}

void ExitWinMan(int status) {
    WM_Shutdown();
    exit(status);
}

void WM_RootQuit() { ExitWinMan(0); }

void WM_RootInput(int) {}

void set_animate_mouse(char on, WINDOW* win) {
    animate_mouse = on ? 1 : 0;
    animate_window = win;
}

short SetCursor(short n) {
    if (n < 0 || n > 2) return short(gfx_getcursor());
    gfx_setcursor(n);
    return n;
}

void WM_EventsForget(WINDOW* win);  // below, after the move state

// [SECTION] Redraw

void WM_RootRedraw(int dw, int dh) {
    if (!rootWindow) return;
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
    MapWindow(rootWindow);
}

static void DoRootRedraw() {
    const int oldW = rootWinXsz, oldH = rootWinYsz;
    gfx_getorigin(&rootWinX, &rootWinY);
    gfx_getsize(&rootWinXsz, &rootWinYsz);
    vpWin = nullptr;
    gfx_reshapeviewport();
    if (EM_RedrawFunc) EM_RedrawFunc(rootWinXsz - oldW, rootWinYsz - oldH);
}

static int HideOutline();
static void ShowOutline(int hidden);

static void ServiceRedraw() {
    if (ontimer && NowMs() >= redrawDeadline) {
        ontimer = 0;
        doredraw = 1;
    }
    if (doredraw) {
        doredraw = 0;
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

// [SECTION] Input translation

static WE_MOUSE_REC MakeMouseRec() {
    // The window may have been moved by the window manager since the last redraw:
    // convert with its current placement.
    int ox = 0, oy = 0, w = 0, h = 0;
    gfx_getorigin(&ox, &oy);
    gfx_getsize(&w, &h);
    if (w > 0) {
        rootWinX = ox;
        rootWinY = oy;
    } else {
        h = rootWinYsz;
    }
    WE_MOUSE_REC rec;
    rec.x = int16_t(mouseX - rootWinX);
    rec.y = int16_t(rootWinY + h - mouseY);
    rec.mods = uint16_t(modifierBits | (buttonMask << 6));
    rec.where = 0;
    return rec;
}

// The valuator events tied to a button follow it in the queue.
static void ReadTiedValuators() {
    for (int i = 0; i < 2; i++) {
        const int d = gfx_qtest();
        if (d != GFX_MOUSEX && d != GFX_MOUSEY) break;
        short v;
        gfx_qread(&v);
        (d == GFX_MOUSEX ? mouseX : mouseY) = v;
    }
}

struct ButtonFuncs {
    EVENT_FUNC* down;
    EVENT_FUNC* track;
    EVENT_FUNC* up;
    int downCode;
};

static ButtonFuncs FuncsOf(int dev) {
    switch (dev) {
    case GFX_LEFTMOUSE: return {&EM_LeftDownFunc, &EM_LeftTrackFunc, &EM_LeftUpFunc, WE_LEFT_DOWN};
    case GFX_MIDDLEMOUSE: return {&EM_MiddleDownFunc, &EM_MiddleTrackFunc, &EM_MiddleUpFunc, WE_MIDDLE_DOWN};
    default: return {&EM_RightDownFunc, &EM_RightTrackFunc, &EM_RightUpFunc, WE_RIGHT_DOWN};
    }
}

static void DoButton(int dev, int value) {
    const int bit = dev == GFX_LEFTMOUSE ? 1 : dev == GFX_MIDDLEMOUSE ? 2 : 4;
    ReadTiedValuators();
    if (value) {
        buttonMask |= bit;
    } else {
        if (!(buttonMask & bit)) return;  // release without a recorded press
        buttonMask &= ~bit;
    }
    WE_MOUSE_REC rec = MakeMouseRec();
    const ButtonFuncs f = FuncsOf(dev);
    if (value) {
        if (dev == GFX_LEFTMOUSE && animate_mouse && animate_window) SendEvent(WE_LEFT_UP, animate_window, &rec);
        if (*f.down) (*f.down)(f.downCode, EM_cwp, &rec);
        if (*f.track) {
            gfx_qdevice(GFX_MOUSEX);
            gfx_qdevice(GFX_MOUSEY);
        }
    } else {
        if (*f.track && buttonMask == 0) {
            gfx_unqdevice(GFX_MOUSEX);
            gfx_unqdevice(GFX_MOUSEY);
        }
        if (*f.up) (*f.up)(f.downCode + 2, EM_cwp, &rec);
        if (dev == GFX_LEFTMOUSE) SetCursor(0);
    }
}

static void DoMotion(int dev, int value) {
    (dev == GFX_MOUSEX ? mouseX : mouseY) = value;
    // Coalesce: up to 20 more motion events become one track event; anything else
    // waits until the track event is out.
    for (int n = 0; n < 20; n++) {
        const int d = gfx_qtest();
        if (d != GFX_MOUSEX && d != GFX_MOUSEY) break;
        short v;
        gfx_qread(&v);
        (d == GFX_MOUSEX ? mouseX : mouseY) = v;
    }
    static const int order[] = {GFX_LEFTMOUSE, GFX_MIDDLEMOUSE, GFX_RIGHTMOUSE};
    for (int b : order) {
        const int bit = b == GFX_LEFTMOUSE ? 1 : b == GFX_MIDDLEMOUSE ? 2 : 4;
        if (!(buttonMask & bit)) continue;
        const ButtonFuncs f = FuncsOf(b);
        if (*f.track) {
            WE_MOUSE_REC rec = MakeMouseRec();
            (*f.track)(f.downCode + 1, EM_cwp, &rec);
        }
        return;
    }
}

static void SendKey(int event, int key, int value) {
    WE_KEY_REC k = {int16_t(key), int16_t(value), modifierBits};
    DistributeKBEvent(event, &k);
}

// Arrow 1..4 and edit keys 5..10 by device.
static int KeyNumber(int dev) {
    switch (dev) {
    case GFX_LEFTARROWKEY: return 1;
    case GFX_RIGHTARROWKEY: return 2;
    case GFX_UPARROWKEY: return 3;
    case GFX_DOWNARROWKEY: return 4;
    case GFX_INSERTKEY: return 5;
    case GFX_DELKEY: return 6;
    case GFX_HOMEKEY: return 7;
    case GFX_ENDKEY: return 8;
    case GFX_PAGEUPKEY: return 9;
    case GFX_PAGEDOWNKEY: return 10;
    default: return 0;
    }
}

static void DoKeypad(int dev, int value) {
    if ((modifierBits & KM_NUMLOCK) || keypadStart) {
        if (value) return;  // the character goes out on the release
        int c;
        if (dev >= GFX_PAD0 && dev <= GFX_PAD9) c = '0' + (dev - GFX_PAD0);
        else if (dev == GFX_PADPERIOD) c = '.';
        else if (dev == GFX_PADMINUS) c = '-';
        else if (dev == GFX_PADPLUS) c = '+';
        else c = 13;
        SendKey(WE_KEY, c, 0);
        return;
    }
    int key = 0;
    switch (dev) {
    case GFX_PAD4: key = 1; break;
    case GFX_PAD6: key = 2; break;
    case GFX_PAD8: key = 3; break;
    case GFX_PAD2: key = 4; break;
    case GFX_PAD0: key = 5; break;
    case GFX_PADPERIOD: key = 6; break;
    case GFX_PAD7: key = 7; break;
    case GFX_PAD1: key = 8; break;
    case GFX_PAD9: key = 9; break;
    case GFX_PAD3: key = 10; break;
    default: return;  // 5, minus, plus, enter
    }
    SendKey(key <= 4 ? WE_ARROW : WE_EDITKEY, key, value);
}

// Shift, alt and control are down while either key of the pair is; caps lock and num
// lock are locks and change on each press.
static void DoModifier(int dev, int value) {
    int key = 0;
    switch (dev) {
    case GFX_LEFTSHIFTKEY:
    case GFX_RIGHTSHIFTKEY:
        key = 1;
        if (value || gfx_getbutton(GFX_LEFTSHIFTKEY) || gfx_getbutton(GFX_RIGHTSHIFTKEY)) modifierBits |= KM_SHIFT;
        else modifierBits &= ~KM_SHIFT;
        break;
    case GFX_CAPSLOCKKEY:
        key = 2;
        if (value) modifierBits ^= KM_CAPSLOCK;
        break;
    case GFX_LEFTALTKEY:
    case GFX_RIGHTALTKEY:
        key = 3;
        if (value || gfx_getbutton(GFX_LEFTALTKEY) || gfx_getbutton(GFX_RIGHTALTKEY)) modifierBits |= KM_ALT;
        else modifierBits &= ~KM_ALT;
        break;
    case GFX_LEFTCTRLKEY:
    case GFX_RIGHTCTRLKEY:
        key = 4;
        if (value || gfx_getbutton(GFX_LEFTCTRLKEY) || gfx_getbutton(GFX_RIGHTCTRLKEY)) modifierBits |= KM_CONTROL;
        else modifierBits &= ~KM_CONTROL;
        break;
    case GFX_NUMLOCKKEY:
        key = 5;
        keypadStart = 0;
        if (value) modifierBits ^= KM_NUMLOCK;
        break;
    default: return;
    }
    SendKey(WE_MODIFIER, key, value);
}

static void DoDial(int n, int reading) {
    if (!EM_DialEventFunc || n < 0 || n >= WM_NUM_DIALS) return;
    DIAL_CTRL& d = dialCtrl[n];
    float v = float(reading - d.last) * d.scale + d.lower;
    if (v < d.lower) v = d.lower;
    if (v > d.upper) v = d.upper;
    d.last = int16_t(reading);
    if (EM_dialwp) WM_SetInteriorViewport(EM_dialwp);
    DIAL_REC rec = {int16_t(n), v};
    EM_DialEventFunc(WE_DIAL, EM_dialwp, &rec);
}

static void Dispatch(int dev, short value) {
    switch (dev) {
    case GFX_REDRAW:
        if (systemisup && !ontimer) {
            ontimer = 1;
            redrawDeadline = NowMs() + kRedrawDelayMs;
        }
        systemisup = 1;
        return;
    case GFX_INPUTCHANGE: {
        // A button released while the pointer was outside our window never reports
        // its release; forget any that reads as up now.
        static const int bs[] = {GFX_LEFTMOUSE, GFX_MIDDLEMOUSE, GFX_RIGHTMOUSE};
        for (int i = 0; i < 3; i++)
            if ((buttonMask & (1 << i)) && !gfx_getbutton(bs[i])) buttonMask &= ~(1 << i);
        if (EM_InputChangeFunc) EM_InputChangeFunc(value);
        return;
    }
    case GFX_WINQUIT:
        if (EM_QuitFunc) EM_QuitFunc();
        exitRequest = 1;
        return;
    case GFX_LEFTMOUSE:
    case GFX_MIDDLEMOUSE:
    case GFX_RIGHTMOUSE: DoButton(dev, value); return;
    case GFX_MOUSEX:
    case GFX_MOUSEY: DoMotion(dev, value); return;
    case GFX_KEYBD: SendKey(WE_KEY, value, 0); return;
    case GFX_PRINTSCREENKEY:
        if (value && EM_PrintScreenFunc) {
            mouseX = gfx_getvaluator(GFX_MOUSEX);
            mouseY = gfx_getvaluator(GFX_MOUSEY);
            const WE_MOUSE_REC r = MakeMouseRec();
            EM_PrintScreenFunc(r.x, r.y);
        }
        return;
    default: break;
    }
    if (dev >= GFX_PAD0 && dev <= GFX_PADENTER) DoKeypad(dev, value);
    else if (dev >= GFX_LEFTSHIFTKEY && dev <= GFX_RIGHTCTRLKEY) DoModifier(dev, value);
    else if (dev == GFX_NUMLOCKKEY) DoModifier(dev, value);
    else if (dev >= GFX_F1KEY && dev <= GFX_F12KEY) SendKey(WE_FKEY, dev - GFX_F1KEY, value ? 1 : 0);
    else if (dev >= GFX_DIAL0 && dev <= GFX_DIAL8) DoDial(dev - GFX_DIAL0, value);
    else if (int k = KeyNumber(dev)) SendKey(k <= 4 ? WE_ARROW : WE_EDITKEY, k, value ? 1 : 0);
}

// [SECTION] The loop

// Waits for the next event to dispatch, ticking timers once per full 100 ms of empty
// queue. False when the loop should return instead (exit requested, or mode 2 with
// nothing queued).
static bool WaitForEvent(int mode) {
    for (;;) {
        if (exitRequest) return false;
        ServiceRedraw();
        const int dev = gfx_qtest();
        if (dev) {
            idleStepStart = -1;
            if (!ontimer) return true;
            // A redraw is pending: further redraw requests are part of the burst, other
            // input waits until the redraw has been done.
            if (dev == GFX_REDRAW) {
                short v;
                gfx_qread(&v);
                continue;
            }
            const double left = redrawDeadline - NowMs();
            if (left > 0) {
                struct timespec ts = {time_t(left / 1000), long(std::fmod(left, 1000.0) * 1e6)};
                nanosleep(&ts, nullptr);
            }
            continue;
        }
        double now = NowMs();
        if (mode == 2) {
            if (now - lastTick >= kIdleStepMs) {
                lastTick = now;
                TickTimers();
            }
            return false;
        }
        if (idleStepStart < 0) idleStepStart = now;
        double wait = kIdleStepMs - (now - idleStepStart);
        if (ontimer && redrawDeadline - now < wait) wait = redrawDeadline - now;
        if (wait > 0 && gfx_qwait(int(std::ceil(wait))) != 0) continue;
        now = NowMs();
        if (now - idleStepStart >= kIdleStepMs && !gfx_qtest()) {
            idleStepStart = -1;
            lastTick = now;
            TickTimers();
        }
    }
}

int GetEvents(int mode) {
    for (;;) {
        if (!WaitForEvent(mode)) break;
        short value = 0;
        const int dev = gfx_qread(&value);
        Dispatch(dev, value);
        if (exitRequest || mode != 0) break;
    }
    exitRequest = 0;
    return 0;
}

void ExitGetEvents() { exitRequest = 1; }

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

static int HideOutline() {
    if (!mv.active || !mv.drawn) return 0;
    EraseOutline();
    return 1;
}

static void ShowOutline(int hidden) {
    if (hidden && mv.active) DrawOutline();
}

void WM_EventsForget(WINDOW* win) {
    if (!win) return;
    if (EM_cwp == win) EM_cwp = nullptr;
    if (EM_dialwp == win) EM_dialwp = nullptr;
    if (animate_window == win) {
        animate_window = nullptr;
        animate_mouse = 0;
    }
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

// [SECTION] Button routing

static int ButtonOf(int event) {
    if (event >= WE_LEFT_DOWN && event <= WE_LEFT_UP) return 1;
    if (event >= WE_MIDDLE_DOWN && event <= WE_MIDDLE_UP) return 2;
    if (event >= WE_RIGHT_DOWN && event <= WE_RIGHT_UP) return 3;
    return 0;
}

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
    for (const RECT_LIST* r = w->visRects; r; r = r->next) {
        RECT_LIST one = *r;
        one.next = one.prev = nullptr;
        DevSetScreenMask(rootWindow, &one);
        DevDrawCloseBox(w, hilite);
    }
    gfx_gflush();
}

static int closeBoxLit = 0;

static void Raise(WINDOW* w) {
    if (w != rootWindow && !WM_eventFocus) MakeTopSibling(w);
}

static void StartMoveOf(WE_MOUSE_REC* rec, WINDOW* w) {
    WINDOW* p = w->parent ? w->parent : rootWindow;
    WM_StartMove(rec, w->frame.x - p->inner.x, w->frame.y - p->inner.y, w->frame.w, w->frame.h, p);
}

// Animation pass of track and up events: the animated window under the pointer gets
// them first (in its interior coordinates). Returns 1 when the event is handled.
static int AnimatePass(int event, WE_MOUSE_REC* rec) {
    if (!animate_mouse || !rootWindow) return 0;
    short where = 0;
    WINDOW* w = FindWindow(rootWindow->child, rec->x, rec->y, &where);
    if (!w) return 0;
    if (w != animate_window) return 1;
    WE_MOUSE_REC r = Interior(*rec, w);
    r.where = where;
    WM_SetInteriorViewport(w);
    return SendEvent(event, w, &r) > 0;
}

int WM_MouseDown(int event, WE_MOUSE_REC* rec) {
    if (!rootWindow || !rec) return 0;
    if (curWin && !animate_mouse) return 0;  // a second button during a press
    short where = 0;
    WINDOW* w = FindWindow(rootWindow->child, rec->x, rec->y, &where);
    if (!w) return 0;
    if (WM_eventFocus && !DescendantOf(w, WM_eventFocus)) {
        ClearCurWinStatus(rec);
        return 0;
    }
    curWhere = where;
    curButton = event;
    curOut = 0;
    rec->where = where;
    const int button = ButtonOf(event);
    switch (where) {
    case WP_CONTENT:
        for (WINDOW* t = w; t && t != rootWindow; t = t->parent) {
            if (!t->eventFunc) continue;
            WE_MOUSE_REC r = Interior(*rec, t);
            WM_SetInteriorViewport(t);
            if (SendEvent(event, t, &r) > 0) {
                curWin = t;
                return 1;
            }
        }
        ClearCurWinStatus(rec);
        return 0;
    case WP_CLOSEBOX:
        if (button == 3) {
            curWin = w;
            closeBoxLit = 1;
            DrawCloseBoxVisible(w, 1);
            return 1;
        }
        ClearCurWinStatus(rec);
        return 0;
    case WP_TITLE:
        if (button == 3) {
            Raise(w);
        } else if (w != rootWindow && !(w->flags & WF_FIXED)) {
            curWin = w;
            StartMoveOf(rec, w);
            return 1;
        }
        ClearCurWinStatus(rec);
        return 0;
    default:  // edges and corners
        if (button == 1 && w != rootWindow && (w->flags & WF_RESIZABLE)) {
            curWin = w;
            WM_StartResize(rec, w, where);
            return 1;
        }
        if (button == 2 && w != rootWindow && !(w->flags & WF_FIXED)) {
            curWin = w;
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
    if (animate_mouse && AnimatePass(event, rec)) {
        *result = 1;
        return nullptr;
    }
    if (!curWin || ButtonOf(event) != ButtonOf(curButton)) return nullptr;
    return curWin;
}

int WM_MouseTrack(int event, WE_MOUSE_REC* rec) {
    int result;
    WINDOW* w = PressTarget(event, rec, &result);
    if (!w) return result;
    const int button = ButtonOf(event);
    switch (curWhere) {
    case WP_CONTENT: {
        if (vpWin != w) WM_SetInteriorViewport(w);
        if (!InInterior(w, rec->x, rec->y)) {
            if (!curOut) {
                curOut = 1;
                SendEvent(WE_LEAVE, w, nullptr);
            }
            return 1;
        }
        if (curOut) {
            curOut = 0;
            SendEvent(WE_ENTER, w, nullptr);
        }
        WE_MOUSE_REC r = Interior(*rec, w);
        r.where = int16_t(curWhere);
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
    switch (curWhere) {
    case WP_CONTENT: {
        WE_MOUSE_REC r = Interior(*rec, w);
        r.where = int16_t(curWhere);
        WM_SetInteriorViewport(w);
        if (!InInterior(w, rec->x, rec->y)) {
            if (!curOut) SendEvent(WE_LEAVE, w, nullptr);
            SendEvent(WE_UP_OUTSIDE, w, &r);
        } else {
            if (curOut) SendEvent(WE_ENTER, w, nullptr);
            SendEvent(event - 1, w, &r);
            if (curWin == w) SendEvent(event, w, &r);
        }
        break;
    }
    case WP_CLOSEBOX:
        if (closeBoxLit) DrawCloseBoxVisible(w, 0);
        closeBoxLit = 0;
        if (InCloseBox(w, rec->x, rec->y)) {
            const int keep = SendEvent(WE_CLOSE, w, nullptr);
            ClearCurWinStatus(rec);
            CloseWindow(w, keep > 0 ? 0 : 1);
            return 1;
        }
        break;
    default: {
        const bool move = curWhere == WP_TITLE || button == 2;
        if (mv.active) {
            const RECT start = mv.start;
            const RECT r = move ? WM_EndMove(rec) : WM_EndResize(rec);
            const int dx = r.x - start.x, dy = r.y - start.y, dw = r.w - start.w, dh = r.h - start.h;
            ClearCurWinStatus(rec);
            if (dx || dy || dw || dh) {
                UpdateExposedArea(w, dx, dy, dw, dh, 1);
                MakeTopSibling(w);
            }
            return 1;
        }
        break;
    }
    }
    ClearCurWinStatus(rec);
    return 1;
}

int RootWinEventFunc(int event, WINDOW*, void* data) {
    WE_MOUSE_REC* rec = static_cast<WE_MOUSE_REC*>(data);
    switch (event) {
    case WE_LEFT_DOWN:
    case WE_MIDDLE_DOWN:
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
