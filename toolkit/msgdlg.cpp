// msgdlg.cpp - message dialogs.
#include "toolkit/msgdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/focus.h"
#include "toolkit/fontman.h"
#include "toolkit/itemdefs.h"
#include "base/smallbuf.h"
#include "toolkit/textdisplay.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// The button number of the last message dialog. DC_MessageDlg writes it, DoMessageDlg resets it
// and reads it, and every message dialog shares it, so a dialog opened inside another overwrites
// the outer one's value.
static int msgDlgResult = 0;

int LastMessageDlgResult() { return msgDlgResult; }

// Frees the MSG_DLG record when the window is disposed. It clears userData so that
// SetMessageText's userData check turns away the dead dialog. It returns 1 for every event.
int EF_MessageDlg(int event, WINDOW* win, void*) {
    if (event == WE_DISPOSE) {
        if (win->userData) SMBUF_Free(win->userData);
        win->userData = nullptr;
    }
    return 1;
}

// The code is the number given to the button in MakeButton (1 to 3). Storing it and calling
// ExitGetEvents ends the nested GetEvents loop in DoMessageDlg, which then reads msgDlgResult.
int DC_MessageDlg(int code, WINDOW*, void*) {
    msgDlgResult = code;
    ExitGetEvents();
    return 0;
}

// A null text is measured as an empty string. Only the width is asked for.
static int TextWidth(const char* text, int font) {
    int w = 0;
    FM_GetTextSize(text ? text : "", font, &w, nullptr);
    return w;
}

// Moves a dialog of w x h at (x, y) relative to ref so that it lies on the screen.
static void KeepOnScreen(const WINDOW* ref, int w, int h, int* x, int* y) {
    // Works in root coordinates and converts back to coordinates relative to ref. Example: ref at
    // x 100, *x 900, w 500, root width 1280: ax = max(0, min(1000, 780)) = 780, so *x becomes 680.
    if (!rootWindow) return;
    const int rx = ref ? ref->frame.x : 0, ry = ref ? ref->frame.y : 0;
    const int ax = std::max(0, std::min(rx + *x, rootWindow->inner.w - w));
    const int ay = std::max(0, std::min(ry + *y, rootWindow->inner.h - h));
    *x = ax - rx;
    *y = ay - ry;
}

int DoMessageDlg(int x, int y, WINDOW* ref, const char* message, const char* b1, const char* b2, const char* b3,
                 WINDOW** keep) {
    // Reset first, so a failed call or a dialog without buttons reports 0 both here and in
    // LastMessageDlgResult.
    msgDlgResult = 0;
    if (keep) *keep = nullptr;
    if (!message) message = "";
    if (!rootWindow) {
        // No screen to show it on (before start-up or after shut-down).
        fprintf(stderr, "%s\n", message);
        return 0;
    }
    const char* labels[3] = {b1, b2, b3};
    // Counts the labels that are given. A missing b1 with b2 given still yields one button, placed
    // by its own order.
    const int nButtons = (b1 != nullptr) + (b2 != nullptr) + (b3 != nullptr);
    const int font = IDEF(ID_TLFont);  // the font the message display draws in
    // The text plus 20 px on each side, and never narrower than 500. Example: a 600 px message
    // gives 640.
    const int width = std::max(500, TextWidth(message, font) + 40);
    // With buttons, the height leaves room for the button row at y 70 (25 high). Without buttons,
    // the message moves up into a 40 px window.
    const int height = nButtons ? 110 : 40;
    const int msgY = nButtons ? 27 : 10;

    // Owned by the window as its userData. EF_MessageDlg frees it on dispose; it is freed here
    // only when the window cannot be made.
    MSG_DLG* rec = static_cast<MSG_DLG*>(SMBUF_Allocate(sizeof(MSG_DLG)));
    if (!rec) return 0;
    KeepOnScreen(ref, width, height, &x, &y);
    WINDOW* win = MakeWindow(x, y, width, height, 0, nullptr, 2, EF_MessageDlg, rec);
    if (!win) {
        SMBUF_Free(rec);
        return 0;
    }
    SetWinBorderAttribs(win, 3, -1, int(SYSCLR[7]));
    const int align = ref && (ref->flags & 0x4000) ? TD_EDITLOOK : TD_CENTER;
    rec->message = MakeTextDsp(nullptr, 5, msgY, width - 10, 20, message, 0, 0, int(SYSCLR[7]), align | 0x02);
    if (rec->message) AddSubWindow(win, rec->message);

    // Every button gets the width of the widest label plus 30.
    int bw = 0;
    for (const char* l : labels)
        if (l) bw = std::max(bw, TextWidth(l, IDEF(ID_ButFont)) + 30);
    // Splits the free width into equal gaps before, between and after the buttons. Example: width
    // 500 with two 100 px buttons gives a gap of 300 / 3 = 100, so the buttons sit at x 100 and x
    // 300.
    const int gap = nButtons ? (win->inner.w - nButtons * bw) / (nButtons + 1) : 0;
    int bx = gap;
    for (int i = 0; i < 3; i++) {
        if (!labels[i]) continue;
        // The code is the label's slot (1 to 3), not its rank among the buttons present.
        // DC_MessageDlg stores that slot number.
        rec->buttons[i] = MakeButton(nullptr, bx, 70, bw, 25, BTN_ROUNDBORDER, labels[i], short(i + 1), nullptr,
                                     DC_MessageDlg);
        if (rec->buttons[i]) AddSubWindow(win, rec->buttons[i]);
        bx += bw + gap;
    }
    if (ref) AddRelWindow(ref, win);
    else AddWindow(win);
    if (keep) *keep = win;
    MapWindow(win);
    // A notice without buttons stays shown and returns at once. Only keep gives the caller its
    // window.
    if (!nButtons) return 0;

    // The focus makes the dialog take the events. GetEvents runs until a button's DC_MessageDlg
    // calls ExitGetEvents.
    PushEventFocus(win);
    GetEvents(0);
    const int result = msgDlgResult;
    if (!keep) DeleteWindow(win, 1);
    return result;
}

void SetMessageText(WINDOW* dlg, const char* text) {
    // Acts only on a window made by DoMessageDlg whose record is still there.
    if (!dlg || dlg->eventFunc != EF_MessageDlg || !dlg->userData) return;
    MSG_DLG* rec = static_cast<MSG_DLG*>(dlg->userData);
    TD_SetText(rec->message, text);
    // Redraws at once only when the dialog is on the screen.
    if (TK_IsShown(dlg)) DrawWindow(dlg, 1, dlg->visRects);
}

int DoMessage(int x, int y, WINDOW* ref, const char* message) {
    return DoMessageDlg(x, y, ref, message, "Continue", nullptr, nullptr, nullptr);
}

bool DoQuestion(int x, int y, WINDOW* ref, const char* question, const char* yes, const char* no) {
    return DoMessageDlg(x, y, ref, question, yes, no, nullptr, nullptr) == 1;
}
