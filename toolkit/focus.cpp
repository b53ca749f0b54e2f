// focus.cpp - keyboard focus, modal event focus and the current-window stack.
#include "toolkit/focus.h"

#include "base/tkerrors.h"
#include "toolkit/windraw.h"

WINDOW* curWin = nullptr;
int curButton = 0;
int curWhere = 0;
int curOut = 0;

WINDOW* WM_eventFocus = nullptr;
WINDOW* WM_efStack[WM_EF_STACK];
int WM_efSP = 0;
WINDOW* WM_cwStack[WM_CW_STACK];
int WM_cwSP = 0;
WINDOW* EM_kbwp = nullptr;
EVENT_FUNC EM_KBEventFunc = nullptr;
WINDOW* WM_kbStack[WM_KB_STACK];
int WM_kbSP = 0;

static int kbChanging = 0;  // SetKBFocus in progress (its events may call back)

void WM_SetInteriorViewport(WINDOW* win) {
    if (win) DevSetWindowViewport(win, nullptr, 1);
}

// Removes entry i of a stack, moving the entries above it down by one.
static void RemoveEntry(WINDOW** stack, int* sp, int i) {
    for (int k = i; k + 1 < *sp; k++) stack[k] = stack[k + 1];
    (*sp)--;
    stack[*sp] = nullptr;
}

static int FindEntry(WINDOW* const* stack, int sp, const WINDOW* win) {
    for (int i = sp - 1; i >= 0; i--)
        if (stack[i] == win) return i;
    return -1;
}

// [SECTION] Keyboard focus

int IsKBFocus(const WINDOW* win) { return win && EM_kbwp == win; }

void SetKBFocus(WINDOW* win) {
    if (kbChanging || !win || win == EM_kbwp) return;
    kbChanging = 1;
    WINDOW* old = EM_kbwp;
    if (old && (old->state & WS_MAPPED)) {
        WM_SetInteriorViewport(old);
        SendEvent(WE_KBFOCUS_OUT, old, nullptr);
    }
    EM_kbwp = win;
    EM_KBEventFunc = win->eventFunc;
    if (!WinClosed(win)) {
        WM_SetInteriorViewport(win);
        SendEvent(WE_KBFOCUS_IN, win, nullptr);
    }
    kbChanging = 0;
}

void PushKBFocus(WINDOW* win) {
    if (!win) return;
    if (WM_kbSP >= WM_KB_STACK) {
        EMF_REPORT(ERR_WM_KBFOCUS_FULL, nullptr);
        return;
    }
    RemoveKBFocus(win);
    if (EM_kbwp) WM_kbStack[WM_kbSP++] = EM_kbwp;
    SetKBFocus(win);
}

void PopKBFocus() {
    if (WM_kbSP <= 0) {
        EMF_REPORT(ERR_WM_KBFOCUS_EMPTY, nullptr);
        return;
    }
    WINDOW* w = nullptr;
    do {
        w = WM_kbStack[--WM_kbSP];
        WM_kbStack[WM_kbSP] = nullptr;
        SetKBFocus(w);
    } while (!w && WM_kbSP > 0);
}

void RemoveKBFocus(WINDOW* win) {
    if (!win) return;
    if (EM_kbwp == win) {
        EM_kbwp = nullptr;
        EM_KBEventFunc = nullptr;
        if (WM_kbSP > 0) PopKBFocus();
    }
    // A window may have been stacked more than once (pushed while another copy was
    // stacked); none may remain once it is removed.
    for (int i; (i = FindEntry(WM_kbStack, WM_kbSP, win)) >= 0;) {
        if (i == WM_kbSP - 1) {
            WM_kbStack[i] = nullptr;
            PopKBFocus();
        } else {
            RemoveEntry(WM_kbStack, &WM_kbSP, i);
        }
    }
    if (EM_kbwp == win) {  // handed back by the pop above
        EM_kbwp = nullptr;
        EM_KBEventFunc = nullptr;
    }
}

static int Offer(WINDOW* w, EVENT_FUNC f, int event, WE_KEY_REC* rec) {
    if (!w || !f) return 0;
    WM_SetInteriorViewport(w);
    return f(event, w, rec) != 0;
}

// With a modal window only windows inside it are offered the event, and the modal
// window itself last (once, even when it is also the focus or stacked).
void DistributeKBEvent(int event, WE_KEY_REC* rec) {
    WINDOW* modal = WM_eventFocus;
    bool modalOffered = false;
    if (!modal || DescendantOf(EM_kbwp, modal)) {
        modalOffered = modal && EM_kbwp == modal;
        if (Offer(EM_kbwp, EM_KBEventFunc, event, rec)) return;
    }
    for (int i = WM_kbSP - 1; i >= 0; i--) {
        WINDOW* w = WM_kbStack[i];
        if (!w || (modal && !DescendantOf(w, modal))) continue;
        if (w == modal) {
            if (modalOffered) continue;
            modalOffered = true;
        }
        if (Offer(w, w->eventFunc, event, rec)) return;
    }
    if (modal && !modalOffered) Offer(modal, modal->eventFunc, event, rec);
}

// [SECTION] Modal event focus

void PushEventFocus(WINDOW* win) {
    if (!win) return;
    if (WM_efSP >= WM_EF_STACK) {
        EMF_REPORT(ERR_WM_EVFOCUS_FULL, nullptr);
        return;
    }
    int i;
    while ((i = FindEntry(WM_efStack, WM_efSP, win)) >= 0) RemoveEntry(WM_efStack, &WM_efSP, i);
    WM_efStack[WM_efSP++] = WM_eventFocus;
    WM_eventFocus = win;
    curWin = nullptr;
    curButton = curWhere = curOut = 0;
}

void PopEventFocus() {
    if (WM_efSP <= 0) {
        EMF_REPORT(ERR_WM_EVFOCUS_EMPTY, nullptr);
        WM_eventFocus = nullptr;
        return;
    }
    WM_eventFocus = WM_efStack[--WM_efSP];
    WM_efStack[WM_efSP] = nullptr;
}

void RemoveEventFocus(WINDOW* win) {
    if (!win) return;
    if (WM_eventFocus == win) {
        WM_eventFocus = nullptr;
        if (WM_efSP > 0) PopEventFocus();
    }
    for (int i; (i = FindEntry(WM_efStack, WM_efSP, win)) >= 0;) RemoveEntry(WM_efStack, &WM_efSP, i);
    if (WM_eventFocus == win) WM_eventFocus = nullptr;
}

// [SECTION] Current window

void PushCurWin(WINDOW* win) {
    if (!win) return;
    if (WM_cwSP >= WM_CW_STACK) {
        EMF_REPORT(ERR_WM_CURWIN_FULL, nullptr);
        return;
    }
    for (int i; (i = FindEntry(WM_cwStack, WM_cwSP, win)) >= 0;) RemoveEntry(WM_cwStack, &WM_cwSP, i);
    WM_cwStack[WM_cwSP++] = curWin;
    curWin = win;
    curOut = 1;
    WM_SetInteriorViewport(win);
}

void PopCurWin() {
    if (WM_cwSP <= 0) {
        EMF_REPORT(ERR_WM_CURWIN_EMPTY, nullptr);
        curWin = nullptr;
        return;
    }
    curWin = WM_cwStack[--WM_cwSP];
    WM_cwStack[WM_cwSP] = nullptr;
    curOut = 1;
    WM_SetInteriorViewport(curWin);
}

void RemoveCurWin(WINDOW* win) {
    if (!win) return;
    if (curWin == win) {
        curWin = nullptr;
        if (WM_cwSP > 0) PopCurWin();
    }
    for (int i; (i = FindEntry(WM_cwStack, WM_cwSP, win)) >= 0;) RemoveEntry(WM_cwStack, &WM_cwSP, i);
    if (curWin == win) curWin = nullptr;
}

void ClearCurWinStatus(WE_MOUSE_REC* rec) {
    curWin = nullptr;
    curButton = curWhere = curOut = 0;
    if (rec) rec->where = 0;
}

// [SECTION] Clean-up

void WM_ForgetWindow(WINDOW* win) {
    if (!win) return;
    RemoveKBFocus(win);
    RemoveEventFocus(win);
    RemoveCurWin(win);
}

void WM_ResetFocus() {
    for (auto& w : WM_kbStack) w = nullptr;
    for (auto& w : WM_efStack) w = nullptr;
    for (auto& w : WM_cwStack) w = nullptr;
    WM_kbSP = WM_efSP = WM_cwSP = 0;
    EM_kbwp = nullptr;
    EM_KBEventFunc = nullptr;
    WM_eventFocus = nullptr;
    curWin = nullptr;
    curButton = curWhere = curOut = 0;
}
