// wminit.cpp - start-up and shut-down of the window manager: the screen and program
// window geometry, the graphics configuration, the input devices queued, and the root
// window with its dispatch table.
#include <cstdlib>

#include "base/smallbuf.h"
#include "platform/gfx.h"
#include "toolkit/colors.h"
#include "toolkit/evstate.h"
#include "toolkit/focus.h"
#include "toolkit/fontman.h"
#include "toolkit/windraw.h"

// [SECTION] Start-up and shut-down

void WM_PlaceProgramWindow(int screenW, int screenH, int* x, int* y, int* w, int* h) {
    if (*x == -1 && *y == -1) {
        *x = 0;
        *y = 0;
        *w = screenW;
        *h = screenH;
    } else if (*x == 0 && *y == 0 && *w == -1) {
        *x = 8;
        *y = 8;
        *w = screenW - 16;
        *h = screenH - 38;
    } else {
        if (*w == -1) *w = screenW - *x - 10;
        if (*h == -1) *h = screenH - *y - 30;
    }
    if (*w < 1) *w = 1;
    if (*h < 1) *h = 1;
}

void InitPosition(int x, int y, int w, int h) {
    if (em.SimulateIndigo) gfx_simulatescreen(1024, 768);
    long sw = gfx_getgdesc(GFX_GD_XPMAX), sh = gfx_getgdesc(GFX_GD_YPMAX);
    if (em.SimulateIndigo) {
        sw = 1024;
        sh = 768;
    }
    XMaxScreen = sw > 0 ? int(sw) : 1280;
    YMaxScreen = sh > 0 ? int(sh) : 1024;
    XConvertRatio = YConvertRatio = 1.0f;
    WM_PlaceProgramWindow(XMaxScreen, YMaxScreen, &x, &y, &w, &h);
    em.rootWinX = x;
    em.rootWinY = YMaxScreen - y - h;
    em.rootWinXsz = w;
    em.rootWinYsz = h;
    em.positioned = 1;
}

int InitGL() {
    gfx_RGBmode();
    gfx_doublebuffer();
    gfx_gconfig();
    em.cursorplanes = int(gfx_getgdesc(GFX_GD_BITS_CURSOR));
    em.pupplanes = int(gfx_getgdesc(GFX_GD_BITS_PUP_SNG_CMODE));
    em.overlayplanes = int(gfx_getgdesc(GFX_GD_BITS_OVER_SNG_CMODE));
    if (em.cursorplanes < 2) em.cursorplanes = 0;
    if (em.pupplanes < 2) em.pupplanes = 0;
    if (em.overlayplanes < 2) em.overlayplanes = 0;
    gfx_drawmode(GFX_NORMALDRAW);
    em.normalplanes = int(gfx_getplanes());
    gfx_frontbuffer(1);
    gfx_backbuffer(0);
    em.glConfigured = 1;
    return 1;
}

static int InitEvents(const char* title, int usePosition) {
    if (usePosition)
        gfx_prefposition(em.rootWinX, em.rootWinX + em.rootWinXsz - 1, em.rootWinY, em.rootWinY + em.rootWinYsz - 1);
    if (gfx_winopen(title ? title : "") < 0) return 1;
    gfx_getorigin(&em.rootWinX, &em.rootWinY);
    gfx_getsize(&em.rootWinXsz, &em.rootWinYsz);
    gfx_reshapeviewport();
    gfx_wintitle(title ? title : "");
    gfx_ortho2(0, float(em.rootWinXsz), 0, float(em.rootWinYsz));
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
        GFX_REDRAW, GFX_INPUTCHANGE, GFX_WHEEL,
    };
    // A notch carries the pointer position it happened at, like a button: a motion
    // read from the server before the notch is handled cannot move it elsewhere.
    gfx_tie(GFX_WHEEL, GFX_MOUSEX, GFX_MOUSEY);
    for (int d : devices) gfx_qdevice(d);
    for (int d = GFX_PAD0; d <= GFX_PAD9; d++) gfx_qdevice(d);
    for (int d = GFX_F1KEY; d <= GFX_F12KEY; d++) gfx_qdevice(d);
    for (int d = GFX_DIAL0; d <= GFX_DIAL8; d++) gfx_qdevice(d);
    em.mouseX = gfx_getvaluator(GFX_MOUSEX);
    em.mouseY = gfx_getvaluator(GFX_MOUSEY);
    WE_KEY_REC k = {5, 1, em.modifierBits};
    DistributeKBEvent(WE_KEY, &k);
    return 0;
}

static void ResetEventState() {
    em.dispatch = EVENT_DISPATCH{};
    em.EM_cwp = em.EM_dialwp = nullptr;
    em.animate_mouse = 0;
    em.animate_window = nullptr;
    em.ontimer = em.doredraw = em.systemisup = 0;
    em.buttonMask = 0;
    em.modifierBits = 0;
    em.exitRequest = 0;
    em.keypadStart = 1;
    em.idleStepStart = -1;
    for (DIAL_CTRL& d : em.dialCtrl) d.last = 0;
    WM_ResetFocus();
}

// The root window takes every button and dial event until the application installs
// its own functions; redraw, input change and quit go to the root's handlers.
static EVENT_DISPATCH RootDispatch() {
    EVENT_DISPATCH d;
    d.EM_LeftDownFunc = d.EM_LeftTrackFunc = d.EM_LeftUpFunc = RootWinEventFunc;
    d.EM_MiddleDownFunc = d.EM_MiddleTrackFunc = d.EM_MiddleUpFunc = RootWinEventFunc;
    d.EM_RightDownFunc = d.EM_RightTrackFunc = d.EM_RightUpFunc = RootWinEventFunc;
    d.EM_DialEventFunc = RootWinEventFunc;
    d.EM_RedrawFunc = WM_RootRedraw;
    d.EM_InputChangeFunc = WM_RootInput;
    d.EM_QuitFunc = WM_RootQuit;
    return d;
}

int InitWinMan(int flags, const char* title) {
    ResetEventState();
    InitColors("Defines.dat");
    SMBUF_Init();
    ResetPatterns();
    if (!em.positioned) InitPosition(0, 0, -1, -1);
    if (!em.glConfigured) InitGL();
    if (InitEvents(title, !(flags & WF_NOPREFPOS))) {
        // Leave nothing half set up: the layer forgets the failed display, so a later
        // attempt starts afresh.
        gfx_winclose();
        em.positioned = em.glConfigured = 0;
        return 1;
    }
    FM_Init();
    WINDOW* root = MakeWindow(0, 0, em.rootWinXsz, em.rootWinYsz, flags, title, 0, RootWinEventFunc, nullptr);
    if (!root) {
        gfx_winclose();
        em.positioned = em.glConfigured = 0;
        return 1;
    }
    SetRootWindow(root);
    em.dispatch = RootDispatch();
    WM_SetRootKBFocus(root);
    em.lastTick = WM_NowMs();
    return 0;
}

void WM_Shutdown() {
    WM_ResetFocus();
    if (rootWindow) MarkWindowClosed(rootWindow);
    FreeAllWindows();
    FM_Init();
    gfx_winclose();
    ResetEventState();
    em.positioned = 0;
    em.glConfigured = 0;
}

void ExitWinMan(int status) {
    WM_Shutdown();
    exit(status);
}

void WM_RootQuit() { ExitWinMan(0); }

void WM_RootInput(int) {}
