// notice.h - a short notice: one line of text in a small window near the bottom of
// the screen that goes by itself after a few seconds, without a button to press. For
// telling the user what an action did (what was written where) without stopping them.
// A new notice replaces the one shown.
// Depends on: window, textdisplay, timers.
#pragma once

struct WINDOW;

// Shows text for about four seconds of idle time. Nothing without a screen.
void TK_ShowNotice(const char* text);
// The notice window shown now, or null (tests).
WINDOW* TK_NoticeWindow();
// The text of the last notice, shown or gone ("" before the first).
const char* TK_LastNotice();
