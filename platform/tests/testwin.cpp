// testwin.cpp - see testwin.h. Looks at the screen through its own X connection.

#include "platform/tests/testwin.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace testwin {

// Unique per process, so that each process finds its own window on a shared display.
static const std::string& Title() {
    // Built on first call and kept for the life of the process, so Open and WindowId always
    // compare against the same string.
    static std::string t = "kelmo-gfx-test-" + std::to_string(getpid());
    return t;
}

static Display* Peer() {
    // Opened once, on first use, from DISPLAY and never closed; it is null when no server can be
    // reached, and every caller checks for that before use.
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

void RaiseWindow() {
    Display* d = Peer();
    unsigned long w = WindowId();
    // Does nothing without a connection or before the window can be found by its title; XSync
    // makes the raise reach the server before the call returns.
    if (d && w) {
        XRaiseWindow(d, w);
        XSync(d, False);
    }
}

void Open() {
    int w = 0, h = 0;
    gfx_getsize(&w, &h);
    // A width of 0 means no window is open yet; later calls keep the same window and only reset
    // the drawing state.
    if (w == 0) {
        int sh = (int)gfx_getgdesc(GFX_GD_YPMAX);
        ASSERT_GT(sh, 0) << "no display: set DISPLAY to a running X server (Xvfb)";
        // Bottom-up screen rows: the window's top row is kTop pixels below the top.
        gfx_prefposition(kLeft, kLeft + kW - 1, sh - kTop - kH, sh - kTop - 1);
        ASSERT_EQ(gfx_winopen(Title().c_str()), 1) << "cannot open the test window";
    }
    // The queue is emptied and every device is unqueued, so events left by an earlier test cannot
    // show up in the next one.
    gfx_qreset();
    for (int d = 0; d < GFX_MAXDEVICE; d++)
        if (gfx_isqueued(d)) gfx_unqdevice(d);
    // Front buffer only, with depth, culling, patterns, line styles, width and lighting reset, so
    // each test starts from the same state whatever the last one left.
    gfx_frontbuffer(1);
    gfx_backbuffer(0);
    gfx_zbuffer(0);
    gfx_backface(0);
    gfx_setpattern(0);
    gfx_setlinestyle(0);
    gfx_linewidth(1);
    gfx_lmbind(GFX_MATERIAL, 0);
    gfx_lmbind(GFX_LMODEL, 0);
    for (int n = 0; n < 8; n++) gfx_lmbind(GFX_LIGHT0 + n, 0);
    gfx_mmode(GFX_MSINGLE);
    gfx_viewport(0, 0, kW, kH);
    gfx_ortho2(0, kW, kH, 0);
    // Clears the window to black and leaves white as the current colour; the flush sends the clear
    // to the server before any pixel is read.
    gfx_cpack(0);
    gfx_rectfi(0, 0, kW - 1, kH - 1);
    gfx_cpack(0xFFFFFF);
    gfx_gflush();
}

// These point at the vectors of the most recently constructed ErrorCatcher; while they are null,
// Catch drops every report.
static std::vector<int>* gCodes;
static std::vector<std::string>* gTexts;
static std::vector<std::string>* gSources;

// Null text or source becomes an empty string, so the three vectors stay the same length and a
// single index addresses one report in all of them.
static void Catch(int code, const char* text, const char* source, int) {
    if (gCodes) gCodes->push_back(code);
    if (gTexts) gTexts->push_back(text ? text : "");
    if (gSources) gSources->push_back(source ? source : "");
}

ErrorCatcher::ErrorCatcher() {
    gCodes = &codes;
    gTexts = &texts;
    gSources = &sources;
    // The pointers are set before the handler is installed, so a report that arrives at once
    // already finds them.
    EMF_SetErrorHandler(Catch);
}

ErrorCatcher::~ErrorCatcher() {
    EMF_SetErrorHandler(nullptr);
    gCodes = nullptr;
    gTexts = nullptr;
    gSources = nullptr;
}

uint32_t Pixel(int x, int y) {
    uint32_t p = 0;
    gfx_lrectread(x, y, x, y, &p);
    return p & 0xFFFFFF;
}

std::vector<uint32_t> Pixels(int x, int y, int w, int h) {
    // The size is computed as size_t before the buffer is allocated.
    std::vector<uint32_t> v((size_t)w * h);
    gfx_lrectread(x, y, x + w - 1, y + h - 1, v.data());
    for (uint32_t& p : v) p &= 0xFFFFFF;
    return v;
}

uint32_t ScreenPixel(int sx, int sy) {
    Display* d = Peer();
    // 0xFFFFFFFF means no connection or no image; it can never equal a read colour, whose top byte
    // is always cleared.
    if (!d) return 0xFFFFFFFF;
    XImage* img = XGetImage(d, DefaultRootWindow(d), sx, sy, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xFFFFFFFF;
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    // 24-bit TrueColor: 0xRRGGBB to 0x00BBGGRR.
    return (uint32_t)((p >> 16) & 0xFF) | (uint32_t)(p & 0xFF00) | (uint32_t)((p & 0xFF) << 16);
}

std::vector<Ev> Drain(int ms) {
    std::vector<Ev> out;
    gfx_gflush();
    // Reads while events keep arriving within ms of each other, so even an empty queue costs ms
    // milliseconds.
    while (gfx_qwait(ms)) {
        short v = 0;
        int d = gfx_qread(&v);
        out.push_back(Ev{d, v});
    }
    return out;
}

static long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::vector<Ev> DrainUntil(const std::function<bool(const std::vector<Ev>&)>& done, int deadlineMs) {
    std::vector<Ev> out;
    gfx_gflush();
    const long long end = NowMs() + deadlineMs;
    while (!done(out)) {
        long long left = end - NowMs();
        if (left <= 0) break;
        // A timeout while time is left loops back to recheck done and the time that remains.
        if (!gfx_qwait(int(left))) continue;
        short v = 0;
        int d = gfx_qread(&v);
        out.push_back(Ev{d, v});
    }
    // The short quiet spell picks up events that follow the awaited ones, so tests can see
    // unwanted extras.
    std::vector<Ev> rest = Drain(50);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::vector<Ev> DrainCount(size_t n, int deadlineMs) {
    return DrainUntil([n](const std::vector<Ev>& ev) { return ev.size() >= n; }, deadlineMs);
}

std::vector<Ev> DrainFor(Ev e, int deadlineMs) {
    return DrainUntil(
        [e](const std::vector<Ev>& ev) { return std::find(ev.begin(), ev.end(), e) != ev.end(); },
        deadlineMs);
}

void QueueOnly(std::initializer_list<int> devs) {
    for (int d = 0; d < GFX_MAXDEVICE; d++)
        if (gfx_isqueued(d)) gfx_unqdevice(d);
    for (int d : devs) gfx_qdevice(d);
}

int Shell(const std::string& cmd) {
    std::string full = cmd + " >/dev/null 2>&1";
    return system(full.c_str());
}

unsigned long WindowId() {
    Display* d = Peer();
    if (!d) return 0;
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    unsigned long found = 0;
    // Only direct children of the root are searched; the first whose name equals Title is
    // returned, and 0 if none does.
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; i++) {
            char* name = nullptr;
            if (XFetchName(d, kids[i], &name) && name) {
                if (Title() == name) found = kids[i];
                XFree(name);
            }
        }
        if (kids) XFree(kids);
    }
    return found;
}

void FocusWindow() {
    Display* d = Peer();
    unsigned long w = WindowId();
    if (!d || !w) return;
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
}

void CoverAndUncover(int x, int y, int w, int h) {
    Display* d = Peer();
    if (!d) return;
    XSetWindowAttributes a;
    memset(&a, 0, sizeof a);
    // Override-redirect keeps any window manager from placing or decorating the cover.
    a.override_redirect = True;
    a.background_pixel = WhitePixel(d, DefaultScreen(d));
    Window c = XCreateWindow(d, DefaultRootWindow(d), x, y, (unsigned)w, (unsigned)h, 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, c);
    // The sync after mapping makes the server show the cover before it is destroyed; the second
    // sync finishes the uncovering before the call returns.
    XSync(d, False);
    XDestroyWindow(d, c);
    XSync(d, False);
}

void Resize(int w, int h) {
    Display* d = Peer();
    unsigned long win = WindowId();
    if (!d || !win) return;
    XResizeWindow(d, win, (unsigned)w, (unsigned)h);
    XSync(d, False);
}

void SendDeleteWindow() {
    Display* d = Peer();
    unsigned long w = WindowId();
    if (!d || !w) return;
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    // WM_PROTOCOLS with WM_DELETE_WINDOW in l[0] and a timestamp in l[1] is the close request
    // defined by ICCCM; the format is 32 because the data are atoms.
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    // With NoEventMask and propagate False, the event goes only to the client that created the
    // window.
    XSendEvent(d, w, False, NoEventMask, &ev);
    XSync(d, False);
}

}  // namespace testwin
