// uistate.cpp - writing the window tree as text on request.
#include "shell/uistate.h"

#include <signal.h>

#include <cstdlib>
#include <string>

#include "toolkit/button.h"
#include "platform/gfx.h"
#include "toolkit/menu.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/textlist.h"
#include "toolkit/toolkit.h"

// [SECTION] Description
static void Quoted(FILE* out, const char* s) {
    fputc('"', out);
    for (; s && *s; s++) {
        if (*s == '"' || *s == '\\') fputc('\\', out);
        fputc(*s == '\n' ? ' ' : *s, out);
    }
    fputc('"', out);
}

static void DumpWindow(FILE* out, WINDOW* w, int depth) {
    fprintf(out, "W %d frame=%d,%d,%d,%d inner=%d,%d,%d,%d state=0x%x", depth, w->frame.x, w->frame.y,
            w->frame.w, w->frame.h, w->inner.x, w->inner.y, w->inner.w, w->inner.h, unsigned(w->state));
    if (w->title) {
        fputs(" title=", out);
        Quoted(out, w->title->text);
    }
    if (TK_TEXT_DISPLAY* td = w->eventFunc == TextDspEventFunc ? TD_Of(w) : nullptr) {
        fputs(" text=", out);
        Quoted(out, td->text);
    }
    if (TK_BUTTON* b = ButtonOf(w)) {
        fputs(" button=", out);
        Quoted(out, b->text);
        fprintf(out, " at=%d,%d", w->inner.x + w->inner.w / 2, w->inner.y + w->inner.h / 2);
    }
    if (w->state & WS_EDITFIELD) {
        char text[512];
        if (GetEditText(w, text, sizeof text) >= 0) {
            fputs(" edit=", out);
            Quoted(out, text);
            fprintf(out, " at=%d,%d", w->inner.x + w->inner.w / 2, w->inner.y + w->inner.h / 2);
        }
    }
    fputc('\n', out);
    if (TK_LIST_DISPLAY* l = TextListOf(w)) {
        int line = l->lineHeight > 0 ? l->lineHeight : 1;
        for (int i = l->top; i < l->count; i++) {
            int y = w->inner.y + (i - l->top) * line + line / 2;
            if (y >= w->inner.y + w->inner.h) break;
            fprintf(out, "  row %d ", i);
            Quoted(out, TL_ItemText(w, i));
            fprintf(out, " at=%d,%d\n", w->inner.x + 10, y);
        }
    }
    if (TK_MENU* m = MenuOf(w)) {
        for (TK_ITEM* it = m->first; it; it = it->next) {
            fputs("  mitem ", out);
            Quoted(out, it->text);
            fprintf(out, " id=%d flags=0x%x at=%d,%d", it->id, unsigned(it->itemFlags),
                    w->inner.x + it->rect.x + it->rect.w / 2, w->inner.y + it->rect.y + it->rect.h / 2);
            if (it->shortcut[0]) {
                fputs(" key=", out);
                Quoted(out, it->shortcut);
            }
            fputc('\n', out);
        }
    }
    // Children from the bottom of the stacking order up, so later lines lie on top.
    WINDOW* last = w->child ? w->child->prev : nullptr;
    for (WINDOW* c = last; c; c = (c == w->child) ? nullptr : c->prev) DumpWindow(out, c, depth + 1);
}

// Writes the description of the window tree under root.
static void DumpUIState(FILE* out, WINDOW* root) {
    if (!root) return;
    // Where the program window sits on the screen, top-left and y down, so that the
    // points below (program-window pixels) can be turned into screen pixels.
    int ox = 0, oy = 0, w = 0, h = 0;
    gfx_getorigin(&ox, &oy);
    gfx_getsize(&w, &h);
    long screenH = gfx_getgdesc(GFX_GD_YPMAX);
    fprintf(out, "S origin=%d,%ld size=%d,%d screen=%ld,%ld\n", ox, screenH - (oy + h), w, h,
            gfx_getgdesc(GFX_GD_XPMAX), screenH);
    DumpWindow(out, root, 0);
}

// [SECTION] Request and idle check
static volatile sig_atomic_t dumpRequested = 0;

static void OnRequest(int) { dumpRequested = 1; }

static int DumpTimer(int, WINDOW*, void*) {
    if (!dumpRequested) return 0;
    dumpRequested = 0;
    const char* path = getenv("KELMO_STATE_FILE");
    if (!path || !*path) return 0;
    std::string tmp = std::string(path) + ".part";
    if (FILE* f = fopen(tmp.c_str(), "w")) {
        DumpUIState(f, rootWindow);
        fclose(f);
        rename(tmp.c_str(), path);
    }
    return 0;
}

void InstallUIStateDump(WINDOW* window) {
    const char* path = getenv("KELMO_STATE_FILE");
    if (!path || !*path) return;
    struct sigaction sa {};
    sa.sa_handler = OnRequest;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);
    // A script may start Kelmo with SIGUSR1 blocked so that an early request waits
    // for the handler instead of ending the process.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_UNBLOCK, &usr1, nullptr);
    if (window) AddTimer(window, DumpTimer, nullptr, 0, 1, TM_REPEAT);
}
