// focus.h - keyboard focus with its stack, the modal event focus and the
// current-window stack (the window that receives the mouse: the press target, or a
// forced one such as a pop-up menu).
//
// Keyboard events go to the focus window, then down the focus stack; with a modal
// event focus only windows inside the modal window get them, and then the modal
// window itself. Stack overflows and pops of empty stacks are reported as warnings.
// Depends on: window, windraw (viewports), toolkit/base (errors).
#pragma once

#include "toolkit/window.h"

constexpr int WM_KB_STACK = 30;
constexpr int WM_EF_STACK = 10;
constexpr int WM_CW_STACK = 10;

// Press state (set by WM_MouseDown, cleared by ClearCurWinStatus).
extern WINDOW* curWin;     // window that took the current press, or a forced target
extern int curButton;      // down event code of that press
extern int curWhere;       // WP_ part hit
extern int curOut;         // 1 while the pointer is outside curWin's interior

extern WINDOW* WM_eventFocus;  // the modal window, or none
extern WINDOW* WM_efStack[WM_EF_STACK];
extern int WM_efSP;
extern WINDOW* WM_cwStack[WM_CW_STACK];
extern int WM_cwSP;
extern WINDOW* EM_kbwp;        // keyboard focus window
extern EVENT_FUNC EM_KBEventFunc;
extern WINDOW* WM_kbStack[WM_KB_STACK];
extern int WM_kbSP;

// [SECTION] Keyboard focus
int IsKBFocus(const WINDOW* win);
void SetKBFocus(WINDOW* win);
void PushKBFocus(WINDOW* win);
void PopKBFocus();
void RemoveKBFocus(WINDOW* win);
void DistributeKBEvent(int event, WE_KEY_REC* rec);

// [SECTION] Modal event focus
void PushEventFocus(WINDOW* win);
void PopEventFocus();
void RemoveEventFocus(WINDOW* win);

// [SECTION] Current window
void PushCurWin(WINDOW* win);
void PopCurWin();
void RemoveCurWin(WINDOW* win);
void ClearCurWinStatus(WE_MOUSE_REC* rec);

// Drops every reference the focus module holds to win (focus, stacks, press target).
void WM_ForgetWindow(WINDOW* win);
// Empties all stacks and clears the focus and press state.
void WM_ResetFocus();
// Sets the viewport to win's interior (no-op for null).
void WM_SetInteriorViewport(WINDOW* win);
