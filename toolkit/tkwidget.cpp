// tkwidget.cpp - helpers shared by the widgets.
#include "toolkit/tkwidget.h"

#include <cstring>

#include "platform/gfx.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

int TK_TitleOffset(const WINDOW* parent) {
    return parent && parent->title ? parent->title->height : 0;
}

// A window counts as shown only when WS_MAPPED is set and WinClosed is false; a null window is
// never shown.
bool TK_IsShown(const WINDOW* win) {
    return win && (win->state & WS_MAPPED) && !WinClosed(win);
}

// Depth-first search over every child list below top; top itself is not compared, and the
// recursion goes as deep as the tree.
static bool InSubtree(const WINDOW* top, const WINDOW* win) {
    for (const WINDOW* c = top->child; c; c = c->next)
        if (c == win || InSubtree(c, win)) return true;
    return false;
}

bool TK_WindowInTree(const WINDOW* win) {
    return win && rootWindow && (win == rootWindow || InSubtree(rootWindow, win));
}

void TK_Redraw(WINDOW* win) {
    if (!TK_IsShown(win) || !win->visRects) return;
    TK_VIEWPORT save;
    // DevGetViewport reports whether a viewport was set, and only then is it put back; the
    // viewport window is restored in both cases.
    const int had = DevGetViewport(&save);
    WINDOW* savedVp = WM_ViewportWindow();
    DrawWindow(win, 1, win->visRects);
    if (had) DevSetViewport(&save);
    WM_SetViewportWindow(savedVp);
}

void TK_PartialRedraw(WINDOW* win) {
    if (!TK_IsShown(win)) return;
    TK_VIEWPORT save;
    const int had = DevGetViewport(&save);
    WINDOW* savedVp = WM_ViewportWindow();
    PartialClippedUpdate(win);
    if (had) DevSetViewport(&save);
    WM_SetViewportWindow(savedVp);
}

void TK_Bell() { gfx_ringbell(); }

void TK_CopyText(char* dst, size_t dstSize, const char* src, size_t max) {
    if (!dst || dstSize == 0) return;
    size_t n = 0;
    if (src) {
        // At most dstSize - 1 characters are copied, leaving room for the terminator: dstSize 8,
        // max 20 and src "abcdefghij" copy "abcdefg", and a null src gives an empty string.
        const size_t lim = max < dstSize - 1 ? max : dstSize - 1;
        while (n < lim && src[n]) n++;
        memcpy(dst, src, n);
    }
    dst[n] = 0;
}
