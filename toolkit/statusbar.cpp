// statusbar.cpp - progress bars, the status-bar dialog and the readers' progress hook.
#include "toolkit/statusbar.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/focus.h"
#include "toolkit/itemdefs.h"
#include "base/progress.h"
#include "base/smallbuf.h"
#include "toolkit/textdisplay.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// [SECTION] The bar

TK_STATUS_BAR* NewStatusBar() { return static_cast<TK_STATUS_BAR*>(SMBUF_Allocate(sizeof(TK_STATUS_BAR))); }

TK_STATUS_BAR* StatusBarOf(WINDOW* win) {
    return win && win->eventFunc == EF_StatusBar ? static_cast<TK_STATUS_BAR*>(win->userData) : nullptr;
}

static void Derive(WINDOW* win, TK_STATUS_BAR* sb) {
    if (sb->min > sb->max) std::swap(sb->min, sb->max);
    const int span = sb->vertical ? win->inner.h : win->inner.w;
    sb->perPixel = (sb->max - sb->min) / float(std::max(1, span));
    sb->value = std::max(sb->min, std::min(sb->max, sb->value));
}

WINDOW* MakeStatusBar(WINDOW* parent, int x, int y, int w, int h, float min, float max, int vertical) {
    y += TK_TitleOffset(parent);
    TK_STATUS_BAR* sb = NewStatusBar();
    if (!sb) return nullptr;
    sb->color = IDEF_COLOR(ID_STColor);
    sb->pattern = int16_t(IDEF(ID_STPat));
    sb->vertical = int16_t(vertical ? 1 : 0);
    sb->min = min;
    sb->max = max;
    sb->value = min;
    WINDOW* win = MakeWindow(x, y, w, h, 0, nullptr, -1, EF_StatusBar, sb);
    if (!win) {
        SMBUF_Free(sb);
        return nullptr;
    }
    Derive(win, sb);
    return win;
}

void SetStatusBarValue(WINDOW* win, float value) {
    if (TK_STATUS_BAR* sb = StatusBarOf(win)) sb->value = std::max(sb->min, std::min(sb->max, value));
}

void SetStatusBarRange(WINDOW* win, float min, float max) {
    TK_STATUS_BAR* sb = StatusBarOf(win);
    if (!sb) return;
    sb->min = min;
    sb->max = max;
    Derive(win, sb);
}

void TKSTB_ColorPattern(WINDOW* win, int color, int pattern) {
    TK_STATUS_BAR* sb = StatusBarOf(win);
    if (!sb) return;
    if (color != -1) sb->color = uint32_t(color);
    if (pattern != -1) sb->pattern = int16_t(pattern);
}

int EF_StatusBar(int event, WINDOW* win, void* data) {
    TK_STATUS_BAR* sb = static_cast<TK_STATUS_BAR*>(win->userData);
    if (!sb) return 0;
    if (event == WE_DISPOSE) {
        SMBUF_Free(sb);
        win->userData = nullptr;
        return 0;
    }
    if (event != WE_DRAW) return 0;
    DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
    const int w = win->inner.w, h = win->inner.h;
    int len = sb->perPixel > 0 ? int((sb->value - sb->min) / sb->perPixel) : 0;
    len = std::max(0, std::min(sb->vertical ? h : w, len));
    // The empty part is repainted too, so that a shrinking value shows.
    if (sb->vertical) {
        DevPatFillRect(0, 0, w, h - len, SYSCLR[0], win->bgColor, win->bgPattern);
        DevPatFillRect(0, h - len, w, len, win->bgColor, sb->color, sb->pattern);
    } else {
        DevPatFillRect(len, 0, w - len, h, SYSCLR[0], win->bgColor, win->bgPattern);
        DevPatFillRect(0, 0, len, h, win->bgColor, sb->color, sb->pattern);
    }
    return 0;
}

// [SECTION] The dialog
//
// The dialog window keeps the bar in userData and the message in auxData; both are
// its children and go with it.

int StatbarDlg_CB(int code, WINDOW*, void* data) {
    if (code == 1 && data) *static_cast<int*>(data) = 1;
    return 0;
}

WINDOW* StatbarDlg(int x, int y, float min, float max, const char* message, const char* buttonText,
                   int* cancelled) {
    const bool button = buttonText != nullptr;
    WINDOW* dlg = MakeWindow(x, y, 300, button ? 150 : 100, 0, nullptr, 2, nullptr, nullptr);
    if (!dlg) return nullptr;
    SetWinBorderAttribs(dlg, -1, -1, int(SYSCLR[7]));
    WINDOW* msg = MakeTextDsp(nullptr, 5, 10, 290, 40, message ? message : "", 0, 0, int(SYSCLR[7]),
                              TD_BORDER | TD_CENTER);
    if (msg) {
        SetWinBorderAttribs(msg, -1, -1, int(SYSCLR[0]));
        AddSubWindow(dlg, msg);
    }
    dlg->auxData = msg;
    WINDOW* bar = MakeStatusBar(nullptr, 15, 50, 270, 40, min, max, 0);
    if (bar) AddSubWindow(dlg, bar);
    dlg->userData = bar;
    if (button) {
        if (cancelled) *cancelled = 0;
        WINDOW* b = MakePushButton(nullptr, 110, 100, 80, 25, buttonText, 1, cancelled, StatbarDlg_CB);
        if (b) AddSubWindow(dlg, b);
    }
    PushEventFocus(dlg);
    return dlg;
}

static WINDOW* BarOf(WINDOW* dlg) {
    WINDOW* bar = dlg ? static_cast<WINDOW*>(dlg->userData) : nullptr;
    return StatusBarOf(bar) ? bar : nullptr;
}

// A reader calls this once per megabyte or so. Redrawing the bar (and showing the
// window) each time cost more than the reading itself, so the bar is redrawn at most
// every kStatbarRedrawMs, and at the end of the range; the input queue is still looked
// at on every call, so Cancel stays live.
static constexpr double kStatbarRedrawMs = 100;

void SetStatbarDlgValue(WINDOW* dlg, float value) {
    WINDOW* bar = BarOf(dlg);
    if (!bar) return;
    SetStatusBarValue(bar, value);
    TK_STATUS_BAR* sb = StatusBarOf(bar);
    const double now = WM_NowMs();
    if (sb->shownMs <= 0 || now - sb->shownMs >= kStatbarRedrawMs || sb->value >= sb->max) {
        sb->shownMs = now;
        TK_PartialRedraw(bar);
    }
    GetEvents(2);
}

void SetStatbarDlgRange(WINDOW* dlg, float min, float max) {
    WINDOW* bar = BarOf(dlg);
    if (!bar) return;
    SetStatusBarRange(bar, min, max);
    TK_PartialRedraw(bar);
}

void SetStatbarDlgMsg(WINDOW* dlg, const char* message) {
    if (!dlg) return;
    WINDOW* msg = static_cast<WINDOW*>(dlg->auxData);
    if (msg && msg->eventFunc == TextDspEventFunc) TD_SetText(msg, message);
}

// [SECTION] The readers' progress hook

namespace {
// The dialog of an operation appears only once it has run kProgressShowAfterMs: most
// files load quicker than that, and making and drawing the dialog would cost them more
// than the reading. Until then the event loop waits too (there is nothing to press
// yet), so that the window's first picture is not presented in the middle of a load.
constexpr double kProgressShowAfterMs = 250;

struct ProgressDlg {
    WINDOW* dlg;
    int cancelled;
    WINDOW* parent;
    int x, y;
    std::string title;
    float lo, hi, value;
    int cancelAllowed;
    double openedMs;
};

// Makes and maps the dialog once the operation has lasted long enough.
void Show(ProgressDlg* p) {
    if (p->dlg || WM_NowMs() - p->openedMs < kProgressShowAfterMs) return;
    if (!rootWindow || (p->parent && !TK_WindowInTree(p->parent))) return;
    p->dlg = StatbarDlg(p->x, p->y, p->lo, p->hi, p->title.c_str(), p->cancelAllowed ? "Cancel" : nullptr,
                        &p->cancelled);
    if (!p->dlg) return;
    if (p->parent) AddRelWindow(p->parent, p->dlg);
    else AddWindow(p->dlg);
    if (WINDOW* bar = BarOf(p->dlg)) SetStatusBarValue(bar, p->value);
    MapWindow(p->dlg);
}

void* HookOpen(WINDOW* parent, int x, int y, const char* title, long lo, long hi, int cancelAllowed) {
    if (!rootWindow) return nullptr;
    return new ProgressDlg{nullptr, 0, parent, x, y, title ? title : "", float(lo), float(hi), float(lo),
                           cancelAllowed, WM_NowMs()};
}

void HookSetRange(void* h, long lo, long hi) {
    ProgressDlg* p = static_cast<ProgressDlg*>(h);
    p->lo = float(lo);
    p->hi = float(hi);
    if (p->dlg) SetStatbarDlgRange(p->dlg, float(lo), float(hi));
}

void HookSet(void* h, long value) {
    ProgressDlg* p = static_cast<ProgressDlg*>(h);
    p->value = float(value);
    Show(p);
    if (p->dlg) SetStatbarDlgValue(p->dlg, float(value));
}

int HookCancelled(void* h) {
    ProgressDlg* p = static_cast<ProgressDlg*>(h);
    Show(p);
    if (p->dlg) GetEvents(2);
    return p->cancelled;
}

void HookClose(void* h) {
    ProgressDlg* p = static_cast<ProgressDlg*>(h);
    if (p->dlg && TK_WindowInTree(p->dlg)) DeleteWindow(p->dlg, 1);  // also gives up the event focus
    delete p;
}

const PROGRESS_HOOK statusBarHook = {HookOpen, HookSetRange, HookSet, HookCancelled, HookClose};
}  // namespace

void TKSTB_InstallProgressHook() { SetProgressHook(&statusBarHook); }
