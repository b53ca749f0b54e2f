// dlgview.cpp - the view as its dialogs see it.
#include "operations/dlgview.h"

#include <cmath>
#include <cstring>

#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/fontman.h"
#include "base/smallbuf.h"
#include "formats/scene.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

static void EndDesignSpace();

VIEW_DATA* DialogViewData(WINDOW* view) {
    if (!TK_WindowInTree(view) || !view->userData) return nullptr;
    VIEW_DATA* vd = static_cast<VIEW_DATA*>(view->userData);
    return vd->window == view ? vd : nullptr;
}

void RedrawDialogView(WINDOW* view) {
    if (DialogViewData(view) && TK_IsShown(view) && view->visRects) DrawWindow(view, 1, view->visRects);
}

// A dialog being disposed of: the view forgets it in dialogs[slot] when it still
// holds this very dialog. Nothing while the window manager frees the whole tree
// (the view may be gone already).
VIEW_DATA* DisposingDialogViewData(WINDOW* view) {
    // The window manager's shut-down marks the root closed before it frees the tree
    // in stacking order; the view's record may already be released by then.
    if (!rootWindow || (rootWindow->state & WS_CLOSED)) return nullptr;
    return DialogViewData(view);
}

static void ReleaseViewSlot(WINDOW* view, int slot, WINDOW* dialog) {
    if (slot < 0 || slot >= VIEW_DIALOGS) return;
    VIEW_DATA* vd = DisposingDialogViewData(view);
    if (vd && vd->dialogs[slot] == dialog) vd->dialogs[slot] = nullptr;
}

// Convert ratios screen width / 1279 and height / 1023 while a dialog laid out for
// a 1280 x 1024 screen is built; EndDesignSpace sets them back to 1.
static void BeginDesignSpace() {
    XConvertRatio = float(XMaxScreen) / 1279.0f * WM_Scale();
    YConvertRatio = float(YMaxScreen) / 1023.0f * WM_Scale();
}

static void EndDesignSpace() { XConvertRatio = YConvertRatio = 1.0f; }

int DesignTextWidth(const char* text, int font) {
    int w = 0, h = 0;
    if (FM_GetTextSize(text, font, &w, &h) != 0) return 0;
    const float r = XConvertRatio > 0 ? XConvertRatio : 1.0f;
    return int(std::ceil(float(w) / r));
}

int DialogEvent(int event, WINDOW* win, WINDOW* view, int slot, int keep) {
    if (event == WE_CLOSE) return keep;
    if (event == WE_DISPOSE && win->userData) {
        ReleaseViewSlot(view, slot, win);
        SMBUF_Free(win->userData);
        win->userData = nullptr;
    }
    return 0;
}

void RefreshViewDialogs(WINDOW* view) {
    if (VIEW_DATA* vd = DialogViewData(view)) DocChanged(vd, DOC_CHANGED_DIALOGS);
}

void* NewDialogRecord(size_t size) {
    void* r = SMBUF_Allocate(size);
    if (r) memset(r, 0, size);
    return r;
}

WINDOW* BeginDesignDialog(int x, int y, int w, int h, int flags, const char* title, int border,
                          EVENT_FUNC eventFunc, void* record) {
    BeginDesignSpace();
    WINDOW* dlg = MakeWindow(x, y, w, h, flags, title, border, eventFunc, record);
    if (!dlg) {
        EndDesignSpace();
        SMBUF_Free(record);
        return nullptr;
    }
    SetWinBorderAttribs(dlg, -1, -1, int(SYSCLR[7]));
    return dlg;
}

bool EndDesignDialog(WINDOW* dlg, WINDOW* const* parts, int n) {
    EndDesignSpace();
    bool ok = true;
    for (int i = 0; i < n; i++) ok = ok && parts[i];
    for (int i = 0; i < n; i++) {
        if (!parts[i]) continue;
        if (ok) AddSubWindow(dlg, parts[i]);
        else FreeWindow(parts[i]);
    }
    if (!ok) FreeWindow(dlg);
    return ok;
}
