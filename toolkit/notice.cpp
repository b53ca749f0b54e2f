// notice.cpp - the short notice near the bottom of the screen.
#include "toolkit/notice.h"

#include <algorithm>
#include <string>

#include "toolkit/colors.h"
#include "toolkit/fontman.h"
#include "toolkit/itemdefs.h"
#include "toolkit/textdisplay.h"
#include "toolkit/timers.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

namespace {
// The notice now shown, or null. It is cleared before the window is deleted, and again by
// EF_Notice on dispose.
WINDOW* noticeWin = nullptr;
// Kept even without a screen, so TK_LastNotice still reports the text.
std::string lastNotice;
// 40 ticks of 100 ms is about four seconds.
constexpr int kNoticeTicks = 40;  // 100 ms idle ticks
}  // namespace

static int EF_Notice(int event, WINDOW* win, void*) {
    if (event == WE_DISPOSE && win == noticeWin) noticeWin = nullptr;
    return 0;
}

static int NoticeTimer(int, WINDOW* win, void*) {
    // Deletes the window only while it is still the current notice. A notice that was replaced has
    // already been deleted by TK_ShowNotice.
    if (win && win == noticeWin) {
        noticeWin = nullptr;
        DeleteWindow(win, 1);
    }
    return 0;
}

WINDOW* TK_NoticeWindow() { return noticeWin; }
const char* TK_LastNotice() { return lastNotice.c_str(); }

void TK_ShowNotice(const char* text) {
    lastNotice = text ? text : "";
    if (!rootWindow) return;
    // Only one notice at a time. noticeWin is nulled before the delete so the dispose handler and
    // the timer see no current notice.
    if (noticeWin) {
        WINDOW* old = noticeWin;
        noticeWin = nullptr;
        DeleteWindow(old, 1);
    }
    const int font = IDEF(ID_TLFont);
    int tw = 0;
    FM_GetTextSize(lastNotice.c_str(), font, &tw, nullptr);
    // The text plus 24, between 200 and the root's width less 20. Example: 1500 px of text on a
    // 1280 px root gives min(1524, 1260) = 1260.
    const int w = std::min(std::max(200, tw + 24), std::max(200, rootWindow->inner.w - 20));
    const int h = 32;
    // 10 px from the left and bottom edges, and held at y 0 or below on a very short root.
    const int x = 10, y = std::max(0, rootWindow->inner.h - h - 10);
    WINDOW* win = MakeWindow(x, y, w, h, 0, nullptr, 2, EF_Notice, nullptr);
    if (!win) return;
    SetWinBorderAttribs(win, 2, -1, int(SYSCLR[7]));
    if (WINDOW* line = MakeTextDsp(nullptr, 6, 6, w - 12, 20, lastNotice.c_str(), 0, 0, int(SYSCLR[7]), TD_CENTER))
        AddSubWindow(win, line);
    noticeWin = win;
    AddWindow(win);
    MapWindow(win);
    // TM_DELETE after kNoticeTicks. NoticeTimer then removes this notice unless a newer one has
    // replaced it.
    AddTimer(win, NoticeTimer, nullptr, 0, kNoticeTicks, TM_DELETE);
}
