// focus.cpp - keyboard focus, modal event focus and the current-window stack.
#include "toolkit/focus.h"

#include "base/tkerrors.h"
#include "toolkit/windraw.h"

// All focus state lives in this one static record. Each stack's sp counts its entries, slots at
// and above sp are kept null, and the top of each stack is the value restored next.
struct FOCUS_STATE {
    PRESS_STATE press;
    WINDOW* WM_eventFocus = nullptr;  // top of the event-focus stack
    WINDOW* WM_efStack[WM_EF_STACK] = {};
    int WM_efSP = 0;
    WINDOW* WM_cwStack[WM_CW_STACK] = {};
    int WM_cwSP = 0;
    WINDOW* EM_kbwp = nullptr;
    EVENT_FUNC EM_KBEventFunc = nullptr;  // EM_kbwp's handler
    WINDOW* WM_kbStack[WM_KB_STACK] = {};
    int WM_kbSP = 0;
    // This flag is set while SetKBFocus sends its events. Any SetKBFocus call made from those
    // handlers is ignored.
    int kbChanging = 0;  // SetKBFocus in progress (its events may call back)
};

static FOCUS_STATE focus;

PRESS_STATE& WM_Press() { return focus.press; }
WINDOW* WM_EventFocus() { return focus.WM_eventFocus; }
int WM_EventFocusDepth() { return focus.WM_efSP; }
WINDOW* WM_KBFocus() { return focus.EM_kbwp; }
int WM_KBStackDepth() { return focus.WM_kbSP; }
// Index 0 is the bottom of the stack. An index out of range gives null.
WINDOW* WM_KBStackAt(int i) { return i >= 0 && i < focus.WM_kbSP ? focus.WM_kbStack[i] : nullptr; }

void WM_SetRootKBFocus(WINDOW* root) {
    focus.EM_kbwp = root;
    focus.EM_KBEventFunc = root ? root->eventFunc : nullptr;
}


void WM_SetInteriorViewport(WINDOW* win) {
    if (win) DevSetWindowViewport(win, nullptr, 1);
}

// Removes entry i of a stack, moving the entries above it down by one.
static void RemoveEntry(WINDOW** stack, int* sp, int i) {
    for (int k = i; k + 1 < *sp; k++) stack[k] = stack[k + 1];
    (*sp)--;
    stack[*sp] = nullptr;
}

// The search runs from the top, so the most recently stacked copy is found first. It returns -1
// when win is absent.
static int FindEntry(WINDOW* const* stack, int sp, const WINDOW* win) {
    for (int i = sp - 1; i >= 0; i--)
        if (stack[i] == win) return i;
    return -1;
}

// [SECTION] Keyboard focus

int IsKBFocus(const WINDOW* win) { return win && focus.EM_kbwp == win; }

void SetKBFocus(WINDOW* win) {
    if (focus.kbChanging || !win || win == focus.EM_kbwp) return;
    focus.kbChanging = 1;
    WINDOW* old = focus.EM_kbwp;
    // Focus-out goes only to a mapped window, and the viewport is set first so its handler draws
    // into its interior.
    if (old && (old->state & WS_MAPPED)) {
        WM_SetInteriorViewport(old);
        SendEvent(WE_KBFOCUS_OUT, old, nullptr);
    }
    focus.EM_kbwp = win;
    focus.EM_KBEventFunc = win->eventFunc;
    // A closed window still becomes the focus but gets no focus-in event.
    if (!WinClosed(win)) {
        WM_SetInteriorViewport(win);
        SendEvent(WE_KBFOCUS_IN, win, nullptr);
    }
    focus.kbChanging = 0;
}

void PushKBFocus(WINDOW* win) {
    if (!win) return;
    if (focus.WM_kbSP >= WM_KB_STACK) {
        EMF_REPORT(ERR_WM_KBFOCUS_FULL, nullptr);
        return;
    }
    // Any existing stacking of win is removed first. For example, with stack [A] and focus B,
    // PushKBFocus(B) pops A into focus, stacks it again and refocuses B, leaving the same state.
    RemoveKBFocus(win);
    if (focus.EM_kbwp) focus.WM_kbStack[focus.WM_kbSP++] = focus.EM_kbwp;
    SetKBFocus(win);
}

void PopKBFocus() {
    if (focus.WM_kbSP <= 0) {
        EMF_REPORT(ERR_WM_KBFOCUS_EMPTY, nullptr);
        return;
    }
    WINDOW* w = nullptr;
    // Null entries cannot take the focus, so popping continues until a real window is set or the
    // stack is empty.
    do {
        w = focus.WM_kbStack[--focus.WM_kbSP];
        focus.WM_kbStack[focus.WM_kbSP] = nullptr;
        SetKBFocus(w);
    } while (!w && focus.WM_kbSP > 0);
}

void RemoveKBFocus(WINDOW* win) {
    if (!win) return;
    if (focus.EM_kbwp == win) {
        focus.EM_kbwp = nullptr;
        focus.EM_KBEventFunc = nullptr;
        // When the focus window goes, the window stacked beneath it takes over.
        if (focus.WM_kbSP > 0) PopKBFocus();
    }
    // A window may have been stacked more than once (pushed while another copy was
    // stacked); none may remain once it is removed.
    for (int i; (i = FindEntry(focus.WM_kbStack, focus.WM_kbSP, win)) >= 0;) {
        if (i == focus.WM_kbSP - 1) {
            focus.WM_kbStack[i] = nullptr;
            PopKBFocus();
        } else {
            RemoveEntry(focus.WM_kbStack, &focus.WM_kbSP, i);
        }
    }
    // The pop may have handed the focus back to win when win was also stacked below itself.
    if (focus.EM_kbwp == win) {  // handed back by the pop above
        focus.EM_kbwp = nullptr;
        focus.EM_KBEventFunc = nullptr;
    }
}

// A missing window or handler declines. Any non-zero handler result counts as taken.
static int Offer(WINDOW* w, EVENT_FUNC f, int event, WE_KEY_REC* rec) {
    if (!w || !f) return 0;
    WM_SetInteriorViewport(w);
    return f(event, w, rec) != 0;
}

// With a modal window only windows inside it are offered the event, and the modal
// window itself last (once, even when it is also the focus or stacked).
int DistributeKBEvent(int event, WE_KEY_REC* rec) {
    WINDOW* modal = focus.WM_eventFocus;
    bool modalOffered = false;
    // Under a modal window, the focus window is offered the event only when it lies within that
    // modal window.
    if (!modal || DescendantOf(focus.EM_kbwp, modal)) {
        modalOffered = modal && focus.EM_kbwp == modal;
        if (Offer(focus.EM_kbwp, focus.EM_KBEventFunc, event, rec)) return 1;
    }
    // The stack is offered from the top down, skipping windows outside the modal one. The first
    // window to take the event ends the walk.
    for (int i = focus.WM_kbSP - 1; i >= 0; i--) {
        WINDOW* w = focus.WM_kbStack[i];
        if (!w || (modal && !DescendantOf(w, modal))) continue;
        if (w == modal) {
            if (modalOffered) continue;
            modalOffered = true;
        }
        if (Offer(w, w->eventFunc, event, rec)) return 1;
    }
    return modal && !modalOffered && Offer(modal, modal->eventFunc, event, rec);
}

// [SECTION] Modal event focus

void PushEventFocus(WINDOW* win) {
    if (!win) return;
    if (focus.WM_efSP >= WM_EF_STACK) {
        EMF_REPORT(ERR_WM_EVFOCUS_FULL, nullptr);
        return;
    }
    int i;
    while ((i = FindEntry(focus.WM_efStack, focus.WM_efSP, win)) >= 0) RemoveEntry(focus.WM_efStack, &focus.WM_efSP, i);
    focus.WM_efStack[focus.WM_efSP++] = focus.WM_eventFocus;
    focus.WM_eventFocus = win;
    // Press tracking is cleared so a press begun outside the new modal window is not carried into
    // it.
    focus.press.curWin = nullptr;
    focus.press.curButton = focus.press.curWhere = focus.press.curOut = 0;
}

void PopEventFocus() {
    if (focus.WM_efSP <= 0) {
        EMF_REPORT(ERR_WM_EVFOCUS_EMPTY, nullptr);
        // Popping an empty stack also drops the modal window.
        focus.WM_eventFocus = nullptr;
        return;
    }
    focus.WM_eventFocus = focus.WM_efStack[--focus.WM_efSP];
    focus.WM_efStack[focus.WM_efSP] = nullptr;
}

void RemoveEventFocus(WINDOW* win) {
    if (!win) return;
    if (focus.WM_eventFocus == win) {
        focus.WM_eventFocus = nullptr;
        // Removing the current modal window restores the one beneath it.
        if (focus.WM_efSP > 0) PopEventFocus();
    }
    for (int i; (i = FindEntry(focus.WM_efStack, focus.WM_efSP, win)) >= 0;) RemoveEntry(focus.WM_efStack, &focus.WM_efSP, i);
    if (focus.WM_eventFocus == win) focus.WM_eventFocus = nullptr;
}

// [SECTION] Current window

void PushCurWin(WINDOW* win) {
    if (!win) return;
    if (focus.WM_cwSP >= WM_CW_STACK) {
        EMF_REPORT(ERR_WM_CURWIN_FULL, nullptr);
        return;
    }
    for (int i; (i = FindEntry(focus.WM_cwStack, focus.WM_cwSP, win)) >= 0;) RemoveEntry(focus.WM_cwStack, &focus.WM_cwSP, i);
    // The previous target is stacked, even a null one. curOut = 1 marks the pointer as outside the
    // new target until tracking says otherwise.
    focus.WM_cwStack[focus.WM_cwSP++] = focus.press.curWin;
    focus.press.curWin = win;
    focus.press.curOut = 1;
    WM_SetInteriorViewport(win);
}

void PopCurWin() {
    if (focus.WM_cwSP <= 0) {
        EMF_REPORT(ERR_WM_CURWIN_EMPTY, nullptr);
        focus.press.curWin = nullptr;
        return;
    }
    focus.press.curWin = focus.WM_cwStack[--focus.WM_cwSP];
    focus.WM_cwStack[focus.WM_cwSP] = nullptr;
    focus.press.curOut = 1;
    WM_SetInteriorViewport(focus.press.curWin);
}

void RemoveCurWin(WINDOW* win) {
    if (!win) return;
    if (focus.press.curWin == win) {
        focus.press.curWin = nullptr;
        // As with the other stacks, removing the current target restores the one beneath it.
        if (focus.WM_cwSP > 0) PopCurWin();
    }
    for (int i; (i = FindEntry(focus.WM_cwStack, focus.WM_cwSP, win)) >= 0;) RemoveEntry(focus.WM_cwStack, &focus.WM_cwSP, i);
    if (focus.press.curWin == win) focus.press.curWin = nullptr;
}

void ClearCurWinStatus(WE_MOUSE_REC* rec) {
    focus.press.curWin = nullptr;
    focus.press.curButton = focus.press.curWhere = focus.press.curOut = 0;
    if (rec) rec->where = 0;
}

// [SECTION] Clean-up

void WM_ForgetWindow(WINDOW* win) {
    // win is removed from all three mechanisms so none of them keeps pointing at it.
    if (!win) return;
    RemoveKBFocus(win);
    RemoveEventFocus(win);
    RemoveCurWin(win);
}

// No focus events are sent. Every stack and the press record go back to empty.
void WM_ResetFocus() {
    for (auto& w : focus.WM_kbStack) w = nullptr;
    for (auto& w : focus.WM_efStack) w = nullptr;
    for (auto& w : focus.WM_cwStack) w = nullptr;
    focus.WM_kbSP = focus.WM_efSP = focus.WM_cwSP = 0;
    focus.EM_kbwp = nullptr;
    focus.EM_KBEventFunc = nullptr;
    focus.WM_eventFocus = nullptr;
    focus.press.curWin = nullptr;
    focus.press.curButton = focus.press.curWhere = focus.press.curOut = 0;
}
