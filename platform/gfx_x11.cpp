// gfx_x11.cpp - the program window and its input queue on Xlib + GLX.
//
// Opens the display and the one window with an RGB, double-buffered GL visual with a
// depth buffer, reads X events without blocking and turns them into queue events through
// the same posting functions tests use (gfx_qenter, gfx_postmouse, ...), and keeps the
// button states and valuators. Drawing lives in gfx_draw.cpp.

#include "platform/gfx_internal.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <GL/glx.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "base/tkerrors.h"

// [SECTION] State
namespace {

struct QEvent {
    short dev;
    short val;
};

struct CursorDef {
    int defined;       // 1 when gfx_defcursor gave bits
    uint16_t bits[16];
    int hx, hy;
    Cursor xc;         // X cursor while the window exists
};

struct XState {
    Display* dpy = nullptr;
    int displayFailed = 0;   // reported once; later calls stay quiet
    Window win = 0;
    GLXContext ctx = nullptr;
    Colormap cmap = 0;
    Atom wmDelete = 0, wmProtocols = 0;
    int offscreen = 0;       // the program window is an off-screen one (no X at all)
    int simW = 0, simH = 0;  // simulated screen, 0 = real
    int havePref = 0;
    int prefX1 = 0, prefX2 = 0, prefY1 = 0, prefY2 = 0;
    GfxWindowGeom geom = {0, 0, 0, 0, 0};
    int focus = -1;          // last INPUTCHANGE value posted
    std::string title, iconTitle;       // UTF-8
    std::vector<unsigned long> icon;    // _NET_WM_ICON: width, height, ARGB pixels
    // input
    std::deque<QEvent> queue;
    unsigned char queued[GFX_MAXDEVICE] = {};
    int state[GFX_MAXDEVICE] = {};       // button state or valuator value
    short tie1[GFX_MAXDEVICE] = {}, tie2[GFX_MAXDEVICE] = {};
    // cursors
    CursorDef cursors[GFX_MAXCURSOR] = {};
    int curCursor = GFX_CURSOR_ARROW;
};

XState X;

// The queue holds at most this many entries; a flood of motion beyond it is dropped.
const size_t kQueueMax = 4096;

}  // namespace

// [SECTION] Display and screen
static int XErrorReport(Display* dpy, XErrorEvent* e) {
    char text[160];
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    char detail[256];
    snprintf(detail, sizeof detail, "X error: %s (request %d)", text, e->request_code);
    EMF_REPORT(ERR_GFX_ARG, detail);
    return 0;
}

// Xlib ends the process after this handler returns (its rule, not ours); the handler at
// least says why through the reporter.
static int XIOErrorReport(Display*) {
    EMF_REPORT(ERR_GFX_DISPLAY, "connection to the X server lost");
    return 0;
}

// The shared display connection, opened on first need. Null (reported once, on behalf
// of the entry point `func`) when $DISPLAY cannot be opened.
static Display* GetDisplay(const char* func) {
    if (X.dpy) return X.dpy;
    if (X.displayFailed) return nullptr;
    X.dpy = XOpenDisplay(nullptr);
    if (!X.dpy) {
        X.displayFailed = 1;
        const char* name = getenv("DISPLAY");
        GFX_REPORT_AS(func, ERR_GFX_DISPLAY, name ? name : "DISPLAY is not set");
        return nullptr;
    }
    XSetErrorHandler(XErrorReport);
    XSetIOErrorHandler(XIOErrorReport);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(X.dpy, True, &supported);
    return X.dpy;
}

// The (possibly simulated) screen size; 0 while the display is not open.
static int ScreenW() {
    if (X.simW > 0) return X.simW;
    return X.dpy ? DisplayWidth(X.dpy, DefaultScreen(X.dpy)) : 0;
}

static int ScreenH() {
    if (X.simH > 0) return X.simH;
    return X.dpy ? DisplayHeight(X.dpy, DefaultScreen(X.dpy)) : 0;
}

const GfxWindowGeom& gfxGeom() { return X.geom; }
int gfxWindowOpen() { return (X.win != 0 && X.ctx != nullptr) || X.offscreen; }
int gfxOffscreen() { return X.offscreen; }

void* gfxGetProc(const char* name) {
    if (X.offscreen) return gfxEglProc(name);
    return (void*)glXGetProcAddressARB((const GLubyte*)name);
}

long gfx_getgdesc(int inquiry) {
    switch (inquiry) {
    // Off screen, the window is the whole screen there is.
    case GFX_GD_XPMAX: return X.offscreen ? X.geom.w : GetDisplay(__func__) ? ScreenW() : -1;
    case GFX_GD_YPMAX: return X.offscreen ? X.geom.h : GetDisplay(__func__) ? ScreenH() : -1;
    case GFX_GD_ZMIN: return 0;
    case GFX_GD_ZMAX: return 0x7FFFFF;
    case GFX_GD_BITS_OVER_SNG_CMODE:
    case GFX_GD_BITS_PUP_SNG_CMODE:
    case GFX_GD_BITS_CURSOR: return 0;
    default: return -1;
    }
}

long gfx_getgconfig(int inquiry) {
    switch (inquiry) {
    case GFX_GC_ZSIZE: {
        if (!gfxWindowOpen()) return 24;
        GLint bits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &bits);
        return bits;
    }
    case GFX_GC_ZMIN: return 0;
    case GFX_GC_ZMAX: return 0x7FFFFF;
    default: return -1;
    }
}

void gfx_simulatescreen(int w, int h) {
    if (w < 0 || h < 0) {
        EMF_REPORT(ERR_GFX_ARG, "negative screen size");
        return;
    }
    X.simW = w;
    X.simH = h;
}

// [SECTION] Window
// The window always has RGB colour, a double buffer and a depth buffer (see gfx.h).
void gfx_RGBmode() {}
void gfx_doublebuffer() {}
void gfx_gconfig() {}

void gfx_prefposition(int x1, int x2, int y1, int y2) {
    if (x2 < x1 || y2 < y1) {
        EMF_REPORT(ERR_GFX_ARG, "empty rectangle");
        return;
    }
    X.havePref = 1;
    X.prefX1 = x1;
    X.prefX2 = x2;
    X.prefY1 = y1;
    X.prefY2 = y2;
}

// Where the window is on the screen now (a window manager may have moved it).
static void ReadGeometry() {
    if (!X.win) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(X.dpy, X.win, &a)) return;
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(X.dpy, X.win, DefaultRootWindow(X.dpy), 0, 0, &rx, &ry, &child);
    X.geom.left = rx;
    X.geom.top = ry;
    X.geom.w = a.width;
    X.geom.h = a.height;
}

static void ApplyCursor();
static void FreeCursors();
static void ApplyTitles();
static void ApplyIcon();

int gfx_offscreenopen(int w, int h) {
    if (X.win || X.offscreen) {
        EMF_REPORT(ERR_GFX_WINDOW, "the program window is already open");
        return -1;
    }
    if (w < 1 || h < 1 || w > 16384 || h > 16384) {
        EMF_REPORT(ERR_GFX_ARG, "off-screen size 1 .. 16384 pixels a side");
        return -1;
    }
    std::string why;
    if (gfxEglOpen(&why) != 0) {
        EMF_REPORT(ERR_GFX_OFFSCREEN, why.c_str());
        return -1;
    }
    X.offscreen = 1;
    X.geom = GfxWindowGeom{0, 0, w, h, h};
    gfxDrawInit();
    if (!gfxDrawOwnBuffers()) {
        // Without a framebuffer object there is nothing to draw into.
        EMF_REPORT(ERR_GFX_OFFSCREEN, "the OpenGL driver has no framebuffer objects of that size");
        gfx_winclose();
        return -1;
    }
    return 1;
}

int gfx_winopen(const char* title) {
    if (X.win || X.offscreen) {
        EMF_REPORT(ERR_GFX_WINDOW, "the program window is already open");
        return -1;
    }
    Display* d = GetDisplay(__func__);
    if (!d) return -1;
    int scr = DefaultScreen(d);
    X.geom.screenH = ScreenH();

    int x = 0, y = 0, w = 640, h = 480;
    if (X.havePref) {
        x = X.prefX1;
        w = X.prefX2 - X.prefX1 + 1;
        h = X.prefY2 - X.prefY1 + 1;
        y = X.geom.screenH - 1 - X.prefY2;  // bottom-up rows to the X top edge
    }

    int attrs24[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                     GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24, None};
    int attrs16[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1,
                     GLX_BLUE_SIZE, 1, GLX_DEPTH_SIZE, 16, None};
    XVisualInfo* vi = glXChooseVisual(d, scr, attrs24);
    if (!vi) vi = glXChooseVisual(d, scr, attrs16);
    if (!vi) {
        EMF_REPORT(ERR_GFX_WINDOW, "no RGB double-buffered visual with a depth buffer");
        return -1;
    }
    Window root = RootWindow(d, scr);
    X.cmap = XCreateColormap(d, root, vi->visual, AllocNone);
    XSetWindowAttributes swa;
    memset(&swa, 0, sizeof swa);
    swa.colormap = X.cmap;
    swa.background_pixel = BlackPixel(d, scr);
    swa.border_pixel = 0;
    swa.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     FocusChangeMask | EnterWindowMask | LeaveWindowMask;
    X.win = XCreateWindow(d, root, x, y, (unsigned)w, (unsigned)h, 0, vi->depth, InputOutput,
                          vi->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask,
                          &swa);
    X.ctx = glXCreateContext(d, vi, nullptr, True);
    XFree(vi);
    if (!X.win || !X.ctx) {
        EMF_REPORT(ERR_GFX_WINDOW, "cannot create the window or its GL context");
        gfx_winclose();
        return -1;
    }

    // Ask a window manager, if there is one, to keep the place and size asked for.
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = USPosition | USSize | PPosition | PSize;
        hints->x = x;
        hints->y = y;
        hints->width = w;
        hints->height = h;
        XSetWMNormalHints(d, X.win, hints);
        XFree(hints);
    }
    XClassHint* cls = XAllocClassHint();
    if (cls) {
        cls->res_name = const_cast<char*>("kelmo");
        cls->res_class = const_cast<char*>("Kelmo");
        XSetClassHint(d, X.win, cls);
        XFree(cls);
    }
    X.wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
    X.wmDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, X.win, &X.wmDelete, 1);
    X.title = title ? title : "";
    ApplyTitles();
    ApplyIcon();
    // Which process the window belongs to, for desktops and scripts (xdotool --pid).
    const unsigned long pid = (unsigned long)getpid();
    XChangeProperty(d, X.win, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);

    XMapRaised(d, X.win);
    // Wait for the map so that the origin read back and the first drawing are real. Only
    // structure events are taken here; the Expose that follows the map stays queued and
    // becomes the first GFX_REDRAW.
    XEvent ev;
    do {
        XWindowEvent(d, X.win, StructureNotifyMask, &ev);
    } while (ev.type != MapNotify);
    ReadGeometry();
    X.focus = -1;

    if (!glXMakeCurrent(d, X.win, X.ctx)) {
        EMF_REPORT(ERR_GFX_WINDOW, "cannot make the GL context current");
        gfx_winclose();
        return -1;
    }
    gfxDrawInit();
    ApplyCursor();
    XFlush(d);
    return 1;
}

void gfx_winclose() {
    if (X.offscreen) {
        gfxFlushBatch();
        gfxDrawShutdown();
        gfxEglClose();
        X.offscreen = 0;
    }
    if (X.dpy) {
        if (X.ctx) {
            gfxFlushBatch();
            gfxDrawShutdown();
            glXMakeCurrent(X.dpy, None, nullptr);
            glXDestroyContext(X.dpy, X.ctx);
        }
        FreeCursors();
        if (X.win) XDestroyWindow(X.dpy, X.win);
        if (X.cmap) XFreeColormap(X.dpy, X.cmap);
        XCloseDisplay(X.dpy);
    }
    X.dpy = nullptr;
    X.displayFailed = 0;
    X.win = 0;
    X.ctx = nullptr;
    X.cmap = 0;
    X.havePref = 0;
    X.geom = GfxWindowGeom{0, 0, 0, 0, 0};
    X.focus = -1;
    X.title.clear();
    X.iconTitle.clear();
    X.icon.clear();
    X.queue.clear();
    memset(X.queued, 0, sizeof X.queued);
    memset(X.state, 0, sizeof X.state);
    memset(X.tie1, 0, sizeof X.tie1);
    memset(X.tie2, 0, sizeof X.tie2);
    X.curCursor = GFX_CURSOR_ARROW;
    gfxPickReset();
    gfxDrawReset();
}

// UTF-8 down to Latin-1 for the old STRING properties (window managers that read the
// _NET_ ones get the text whole); characters beyond Latin-1 become '-'.
static std::string Latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = (unsigned char)utf8[i];
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + size_t(n) > utf8.size()) n = 1;
        unsigned code = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (int k = 1; k < n; k++) code = (code << 6) | ((unsigned char)utf8[i + size_t(k)] & 0x3Fu);
        out += code < 0x100 ? char(code) : '-';
        i += size_t(n);
    }
    return out;
}

static void SetUtf8Property(const char* name, const std::string& text) {
    XChangeProperty(X.dpy, X.win, XInternAtom(X.dpy, name, False), XInternAtom(X.dpy, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

static void ApplyTitles() {
    const std::string& icon = X.iconTitle.empty() ? X.title : X.iconTitle;
    XStoreName(X.dpy, X.win, Latin1(X.title).c_str());
    XSetIconName(X.dpy, X.win, Latin1(icon).c_str());
    SetUtf8Property("_NET_WM_NAME", X.title);
    SetUtf8Property("_NET_WM_ICON_NAME", icon);
}

static void ApplyIcon() {
    if (X.icon.empty()) return;
    // Format 32 properties are arrays of long, whatever the size of long.
    XChangeProperty(X.dpy, X.win, XInternAtom(X.dpy, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(X.icon.data()), int(X.icon.size()));
}

void gfx_wintitle(const char* title) {
    X.title = title ? title : "";
    if (X.win) ApplyTitles();
}

void gfx_icontitle(const char* title) {
    X.iconTitle = title ? title : "";
    if (X.win) ApplyTitles();
}

void gfx_winicon(const uint32_t* argb, int w, int h) {
    X.icon.clear();
    if (!argb || w < 1 || h < 1 || w > 1024 || h > 1024) return;
    X.icon.reserve(size_t(w) * size_t(h) + 2);
    X.icon.push_back((unsigned long)w);
    X.icon.push_back((unsigned long)h);
    for (int i = 0; i < w * h; i++) X.icon.push_back(argb[i]);
    if (X.win) ApplyIcon();
}

void gfx_getorigin(int* x, int* y) {
    if (x) *x = X.win ? X.geom.left : 0;
    if (y) *y = X.win ? X.geom.screenH - (X.geom.top + X.geom.h) : 0;
}

void gfx_getsize(int* w, int* h) {
    if (w) *w = X.geom.w;
    if (h) *h = X.geom.h;
}

// [SECTION] Input queue
static int IsValuator(int dev) {
    return dev == GFX_MOUSEX || dev == GFX_MOUSEY || (dev >= GFX_DIAL0 && dev <= GFX_DIAL8);
}

static int IsButton(int dev) {
    return (dev >= GFX_LEFTMOUSE && dev <= GFX_RIGHTMOUSE) ||
           (dev >= GFX_LEFTARROWKEY && dev <= GFX_NUMLOCKKEY) ||
           (dev >= GFX_PAD0 && dev <= GFX_PADENTER) ||
           (dev >= GFX_LEFTSHIFTKEY && dev <= GFX_RIGHTCTRLKEY) ||
           (dev >= GFX_F1KEY && dev <= GFX_F12KEY);
}

static int IsDevice(int dev) {
    return IsValuator(dev) || IsButton(dev) || dev == GFX_KEYBD || dev == GFX_WHEEL || dev == GFX_REDRAW ||
           dev == GFX_INPUTCHANGE || dev == GFX_WINQUIT;
}

// Reports an unknown device on behalf of the entry point `func`.
static int CheckDevice(int dev, const char* func) {
    if (IsDevice(dev)) return 1;
    char detail[40];
    snprintf(detail, sizeof detail, "no device %d", dev);
    GFX_REPORT_AS(func, ERR_GFX_ARG, detail);
    return 0;
}

void gfx_qdevice(int dev) {
    if (CheckDevice(dev, __func__)) X.queued[dev] = 1;
}

void gfx_unqdevice(int dev) {
    if (CheckDevice(dev, __func__)) X.queued[dev] = 0;
}

int gfx_isqueued(int dev) { return IsDevice(dev) ? X.queued[dev] : 0; }

void gfx_tie(int button, int val1, int val2) {
    if (!(IsButton(button) || button == GFX_WHEEL) || (val1 && !IsValuator(val1)) || (val2 && !IsValuator(val2))) {
        EMF_REPORT(ERR_GFX_ARG, "a button or the wheel and up to two valuators");
        return;
    }
    X.tie1[button] = (short)val1;
    X.tie2[button] = (short)val2;
}

static short Clamp16(int v) { return (short)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

void gfx_qenter(int dev, int value) {
    if (!CheckDevice(dev, __func__)) return;
    if (IsValuator(dev)) {
        if (X.state[dev] == value) return;
        X.state[dev] = value;
        if (X.queued[dev] && X.queue.size() < kQueueMax)
            X.queue.push_back(QEvent{(short)dev, Clamp16(value)});
        return;
    }
    if (IsButton(dev)) X.state[dev] = value != 0;
    if (!X.queued[dev]) return;
    // A button and its tied valuators go in together or not at all.
    size_t need = 1 + (X.tie1[dev] ? 1 : 0) + (X.tie2[dev] ? 1 : 0);
    if (X.queue.size() + need > kQueueMax) return;
    X.queue.push_back(QEvent{(short)dev, Clamp16(value)});
    if (X.tie1[dev]) X.queue.push_back(QEvent{X.tie1[dev], Clamp16(X.state[X.tie1[dev]])});
    if (X.tie2[dev]) X.queue.push_back(QEvent{X.tie2[dev], Clamp16(X.state[X.tie2[dev]])});
}

// Top-down window coordinates to the mouse valuators (see gfx.h, "Screen coordinates").
static void WindowToValuators(int x, int y, int* mx, int* my) {
    *mx = X.geom.left + x;
    *my = X.geom.screenH - (X.geom.top + y);
}

void gfx_postmotion(int x, int y) {
    int mx, my;
    WindowToValuators(x, y, &mx, &my);
    gfx_qenter(GFX_MOUSEX, mx);
    gfx_qenter(GFX_MOUSEY, my);
}

void gfx_postmouse(int button, int pressed, int x, int y) {
    if (button < GFX_LEFTMOUSE || button > GFX_RIGHTMOUSE) {
        EMF_REPORT(ERR_GFX_ARG, "not a mouse button");
        return;
    }
    WindowToValuators(x, y, &X.state[GFX_MOUSEX], &X.state[GFX_MOUSEY]);
    gfx_qenter(button, pressed ? 1 : 0);
}

void gfx_postwheel(int notches, int x, int y) {
    WindowToValuators(x, y, &X.state[GFX_MOUSEX], &X.state[GFX_MOUSEY]);
    // A spun wheel can report many notches at once; more than a queue's worth is noise.
    if (notches > 64) notches = 64;
    if (notches < -64) notches = -64;
    for (int i = 0; i < (notches < 0 ? -notches : notches); i++) gfx_qenter(GFX_WHEEL, notches < 0 ? -1 : 1);
}

void gfx_postchar(int c) {
    if (c < 1 || c > 255) {
        EMF_REPORT(ERR_GFX_ARG, "character code out of range");
        return;
    }
    gfx_qenter(GFX_KEYBD, c);
}

int gfx_getbutton(int dev) { return IsButton(dev) ? X.state[dev] : 0; }
int gfx_getvaluator(int dev) { return IsValuator(dev) ? X.state[dev] : 0; }

void gfx_setvaluator(int dev, int value, int min, int max) {
    if (!IsValuator(dev) || min > max) {
        EMF_REPORT(ERR_GFX_ARG, "not a valuator or empty range");
        return;
    }
    X.state[dev] = value < min ? min : value > max ? max : value;
}

void gfx_qreset() { X.queue.clear(); }

// [SECTION] Reading X events
struct KeyMap {
    KeySym sym;
    int dev;
};

// Keypad keys by either of their keysyms (num lock off / on).
static const KeyMap kPadKeys[] = {
    {XK_KP_Insert, GFX_PAD0}, {XK_KP_0, GFX_PAD0},       {XK_KP_End, GFX_PAD1},
    {XK_KP_1, GFX_PAD1},      {XK_KP_Down, GFX_PAD2},    {XK_KP_2, GFX_PAD2},
    {XK_KP_Next, GFX_PAD3},   {XK_KP_3, GFX_PAD3},       {XK_KP_Left, GFX_PAD4},
    {XK_KP_4, GFX_PAD4},      {XK_KP_Begin, GFX_PAD5},   {XK_KP_5, GFX_PAD5},
    {XK_KP_Right, GFX_PAD6},  {XK_KP_6, GFX_PAD6},       {XK_KP_Home, GFX_PAD7},
    {XK_KP_7, GFX_PAD7},      {XK_KP_Up, GFX_PAD8},      {XK_KP_8, GFX_PAD8},
    {XK_KP_Prior, GFX_PAD9},  {XK_KP_9, GFX_PAD9},       {XK_KP_Delete, GFX_PADPERIOD},
    {XK_KP_Decimal, GFX_PADPERIOD}, {XK_KP_Separator, GFX_PADPERIOD},
    {XK_KP_Subtract, GFX_PADMINUS}, {XK_KP_Add, GFX_PADPLUS}, {XK_KP_Enter, GFX_PADENTER},
};

static const KeyMap kSpecialKeys[] = {
    {XK_Left, GFX_LEFTARROWKEY},   {XK_Right, GFX_RIGHTARROWKEY}, {XK_Up, GFX_UPARROWKEY},
    {XK_Down, GFX_DOWNARROWKEY},   {XK_Insert, GFX_INSERTKEY},    {XK_Delete, GFX_DELKEY},
    {XK_Home, GFX_HOMEKEY},        {XK_End, GFX_ENDKEY},          {XK_Prior, GFX_PAGEUPKEY},
    {XK_Next, GFX_PAGEDOWNKEY},    {XK_Print, GFX_PRINTSCREENKEY}, {XK_Sys_Req, GFX_PRINTSCREENKEY},
    {XK_Num_Lock, GFX_NUMLOCKKEY}, {XK_Shift_L, GFX_LEFTSHIFTKEY}, {XK_Shift_R, GFX_RIGHTSHIFTKEY},
    {XK_Caps_Lock, GFX_CAPSLOCKKEY}, {XK_Alt_L, GFX_LEFTALTKEY},  {XK_Meta_L, GFX_LEFTALTKEY},
    {XK_Alt_R, GFX_RIGHTALTKEY},   {XK_Meta_R, GFX_RIGHTALTKEY},
    {XK_ISO_Level3_Shift, GFX_RIGHTALTKEY}, {XK_Control_L, GFX_LEFTCTRLKEY},
    {XK_Control_R, GFX_RIGHTCTRLKEY},
    {XK_F1, GFX_F1KEY}, {XK_F2, GFX_F2KEY}, {XK_F3, GFX_F3KEY}, {XK_F4, GFX_F4KEY},
    {XK_F5, GFX_F5KEY}, {XK_F6, GFX_F6KEY}, {XK_F7, GFX_F7KEY}, {XK_F8, GFX_F8KEY},
    {XK_F9, GFX_F9KEY}, {XK_F10, GFX_F10KEY}, {XK_F11, GFX_F11KEY}, {XK_F12, GFX_F12KEY},
};

static int LookupKey(const KeyMap* table, size_t n, KeySym sym) {
    for (size_t i = 0; i < n; i++)
        if (table[i].sym == sym) return table[i].dev;
    return 0;
}

static void HandleKey(XKeyEvent* ke, int pressed) {
    // The keypad by physical key: either shift level may carry the KP_ keysym.
    for (int level = 0; level < 2; level++) {
        KeySym s = XkbKeycodeToKeysym(X.dpy, (KeyCode)ke->keycode, 0, level);
        int dev = LookupKey(kPadKeys, sizeof kPadKeys / sizeof kPadKeys[0], s);
        if (dev) {
            gfx_qenter(dev, pressed);
            return;
        }
    }
    KeySym s0 = XLookupKeysym(ke, 0);
    int dev = LookupKey(kSpecialKeys, sizeof kSpecialKeys / sizeof kSpecialKeys[0], s0);
    if (dev) {
        gfx_qenter(dev, pressed);
        return;
    }
    if (!pressed) return;
    char buf[16];
    KeySym sym;
    int n = XLookupString(ke, buf, sizeof buf, &sym, nullptr);
    if (n >= 1 && buf[0] != 0) gfx_postchar((unsigned char)buf[0]);
}

static void HandleXEvent(XEvent* ev) {
    // Only the program window's own events: another window's (sent to this connection
    // by another client) would carry coordinates and states that are not ours.
    if (ev->xany.window != X.win) return;
    switch (ev->type) {
    case Expose:
        if (ev->xexpose.count == 0) {
            gfxPresent(1);  // the picture is still in our front buffer
            gfx_qenter(GFX_REDRAW, 1);
        }
        break;
    case ConfigureNotify: {
        int oldW = X.geom.w, oldH = X.geom.h;
        ReadGeometry();
        if (X.geom.w != oldW || X.geom.h != oldH) gfx_qenter(GFX_REDRAW, 1);
        break;
    }
    case ClientMessage:
        if (ev->xclient.message_type == X.wmProtocols &&
            (Atom)ev->xclient.data.l[0] == X.wmDelete)
            gfx_qenter(GFX_WINQUIT, 1);
        break;
    case FocusIn:
    case FocusOut: {
        int v = ev->type == FocusIn;
        if (ev->xfocus.detail == NotifyPointer || ev->xfocus.detail == NotifyInferior) break;
        if (v != X.focus) {
            X.focus = v;
            gfx_qenter(GFX_INPUTCHANGE, v);
        }
        break;
    }
    case MotionNotify:
        gfx_postmotion(ev->xmotion.x, ev->xmotion.y);
        break;
    case EnterNotify:
    case LeaveNotify:
        gfx_postmotion(ev->xcrossing.x, ev->xcrossing.y);
        break;
    case ButtonPress:
    case ButtonRelease: {
        int b = ev->xbutton.button;
        if (b == Button4 || b == Button5) {
            // Each notch comes as a press and a release; the press is the notch.
            if (ev->type == ButtonPress) gfx_postwheel(b == Button4 ? 1 : -1, ev->xbutton.x, ev->xbutton.y);
            break;
        }
        if (b < 1 || b > 3) break;  // sideways wheel and extra buttons are not devices
        int dev = b == 1 ? GFX_LEFTMOUSE : b == 2 ? GFX_MIDDLEMOUSE : GFX_RIGHTMOUSE;
        gfx_postmouse(dev, ev->type == ButtonPress, ev->xbutton.x, ev->xbutton.y);
        break;
    }
    case KeyPress:
    case KeyRelease:
        HandleKey(&ev->xkey, ev->type == KeyPress);
        break;
    default:
        break;
    }
}

// Everything the X server has sent so far, without blocking.
static void ReadX() {
    if (!X.win) return;
    while (XPending(X.dpy)) {
        XEvent ev;
        XNextEvent(X.dpy, &ev);
        HandleXEvent(&ev);
    }
}

int gfx_qtest() {
    if (gfxWindowOpen()) {
        gfxPresent(0);
        glFlush();
    }
    ReadX();
    return X.queue.empty() ? 0 : X.queue.front().dev;
}

static long NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

int gfx_qwait(int ms) {
    int d = gfx_qtest();
    if (d || ms <= 0) return d;
    long end = NowMs() + ms;
    for (;;) {
        long left = end - NowMs();
        if (left <= 0) return gfx_qtest();
        if (!X.win) {
            // No window: nothing can arrive but posted events; sleep (signals cut it short).
            struct timespec ts = {left / 1000, (left % 1000) * 1000000L};
            nanosleep(&ts, nullptr);
            return gfx_qtest();
        }
        struct pollfd p = {ConnectionNumber(X.dpy), POLLIN, 0};
        int r = poll(&p, 1, (int)left);
        if (r < 0) return gfx_qtest();  // EINTR: let the caller look at its signal flags
        d = gfx_qtest();
        if (d) return d;
    }
}

int gfx_qread(short* value) {
    for (;;) {
        if (gfx_qtest()) break;
        if (!X.win) {
            // Nothing can ever arrive: do not hang.
            if (value) *value = 0;
            return 0;
        }
        struct pollfd p = {ConnectionNumber(X.dpy), POLLIN, 0};
        poll(&p, 1, -1);
    }
    QEvent e = X.queue.front();
    X.queue.pop_front();
    if (value) *value = e.val;
    return e.dev;
}

// [SECTION] Cursor and bell
// A cursor with a one-pixel dark outline, so that it shows on any background.
static Cursor MakeBitmapCursor(const CursorDef& c) {
    unsigned char src[32], mask[32];
    uint16_t grown[16];
    for (int r = 0; r < 16; r++) {
        uint16_t g = 0;
        for (int dr = -1; dr <= 1; dr++) {
            int rr = r + dr;
            if (rr < 0 || rr > 15) continue;
            uint16_t b = c.bits[rr];
            g |= b | (uint16_t)(b << 1) | (uint16_t)(b >> 1);
        }
        grown[r] = g;
    }
    // X bitmaps hold the leftmost pixel in the least significant bit of each byte.
    for (int r = 0; r < 16; r++) {
        unsigned char s0 = 0, s1 = 0, m0 = 0, m1 = 0;
        for (int i = 0; i < 8; i++) {
            if (c.bits[r] & (0x8000 >> i)) s0 |= (unsigned char)(1 << i);
            if (c.bits[r] & (0x80 >> i)) s1 |= (unsigned char)(1 << i);
            if (grown[r] & (0x8000 >> i)) m0 |= (unsigned char)(1 << i);
            if (grown[r] & (0x80 >> i)) m1 |= (unsigned char)(1 << i);
        }
        src[2 * r] = s0;
        src[2 * r + 1] = s1;
        mask[2 * r] = m0;
        mask[2 * r + 1] = m1;
    }
    Pixmap ps = XCreateBitmapFromData(X.dpy, X.win, (const char*)src, 16, 16);
    Pixmap pm = XCreateBitmapFromData(X.dpy, X.win, (const char*)mask, 16, 16);
    XColor fg, bg;
    memset(&fg, 0, sizeof fg);
    memset(&bg, 0, sizeof bg);
    fg.red = fg.green = fg.blue = 0xFFFF;
    fg.flags = bg.flags = DoRed | DoGreen | DoBlue;
    Cursor cur = XCreatePixmapCursor(X.dpy, ps, pm, &fg, &bg, (unsigned)c.hx, (unsigned)c.hy);
    XFreePixmap(X.dpy, ps);
    XFreePixmap(X.dpy, pm);
    return cur;
}

static Cursor GetXCursor(int n) {
    CursorDef& c = X.cursors[n];
    if (c.xc) return c.xc;
    if (n == GFX_CURSOR_ARROW) c.xc = XCreateFontCursor(X.dpy, XC_left_ptr);
    else if (n == GFX_CURSOR_RIGHTARROW) c.xc = XCreateFontCursor(X.dpy, XC_right_ptr);
    else if (n == GFX_CURSOR_CROSS) c.xc = XCreateFontCursor(X.dpy, XC_crosshair);
    else if (c.defined) c.xc = MakeBitmapCursor(c);
    return c.xc;
}

static void ApplyCursor() {
    if (!X.win) return;
    Cursor c = GetXCursor(X.curCursor);
    if (c) XDefineCursor(X.dpy, X.win, c);
}

static void FreeCursors() {
    for (CursorDef& c : X.cursors) {
        if (c.xc && X.dpy) XFreeCursor(X.dpy, c.xc);
        c.xc = 0;
    }
}

void gfx_defcursor(int n, const uint16_t bits[16], int hx, int hy) {
    if (n <= GFX_CURSOR_CROSS || n >= GFX_MAXCURSOR || !bits || hx < 0 || hx > 15 || hy < 0 ||
        hy > 15) {
        EMF_REPORT(ERR_GFX_ARG, "cursor 3..15, 16 rows, hot spot inside");
        return;
    }
    CursorDef& c = X.cursors[n];
    if (c.xc && X.dpy) XFreeCursor(X.dpy, c.xc);
    c.xc = 0;
    c.defined = 1;
    memcpy(c.bits, bits, sizeof c.bits);
    c.hx = hx;
    c.hy = hy;
    if (X.curCursor == n) ApplyCursor();
}

void gfx_setcursor(int n) {
    if (n < 0 || n >= GFX_MAXCURSOR || (n > GFX_CURSOR_CROSS && !X.cursors[n].defined)) {
        EMF_REPORT(ERR_GFX_ARG, "cursor not defined");
        return;
    }
    X.curCursor = n;
    ApplyCursor();
}

int gfx_getcursor() { return X.curCursor; }

void gfx_ringbell() {
    if (X.win) XBell(X.dpy, 0);
}

// [SECTION] Buffers that need GLX
void gfxSwapBuffersX() {
    if (X.win) glXSwapBuffers(X.dpy, X.win);
}

int gfxCopySubBufferX(int x, int y, int w, int h) {
    typedef void (*CopySubFn)(Display*, GLXDrawable, int, int, int, int);
    static int looked = 0;
    static CopySubFn copySub = nullptr;
    if (!X.win) return 0;
    if (!looked) {
        looked = 1;
        const char* ext = glXQueryExtensionsString(X.dpy, DefaultScreen(X.dpy));
        if (ext && strstr(ext, "GLX_MESA_copy_sub_buffer"))
            copySub = (CopySubFn)glXGetProcAddressARB((const GLubyte*)"glXCopySubBufferMESA");
    }
    if (!copySub) return 0;
    copySub(X.dpy, X.win, x, y, w, h);
    return 1;
}

void gfxSyncX() {
    if (X.dpy) XSync(X.dpy, False);
}

void gfxFlushX() {
    if (X.dpy) XFlush(X.dpy);
}

void* gfxDisplayHandle() { return X.dpy; }
