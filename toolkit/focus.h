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
struct PRESS_STATE {
    WINDOW* curWin = nullptr;  // window that took the current press, or a forced target
    int curButton = 0;         // down event code of that press
    int curWhere = 0;          // WP_ part hit
    int curOut = 0;            // 1 while the pointer is outside curWin's interior
};
PRESS_STATE& WM_Press();  // the one press record; the window manager's routing keeps it

WINDOW* WM_EventFocus();      // the modal window (WM_eventFocus), or none
int WM_EventFocusDepth();     // windows on the event-focus stack
WINDOW* WM_KBFocus();         // the keyboard focus window (EM_kbwp), or none
int WM_KBStackDepth();        // windows on the keyboard focus stack
WINDOW* WM_KBStackAt(int i);  // entry i from the bottom, or none
// The root takes the keyboard at start-up, without focus events.
void WM_SetRootKBFocus(WINDOW* root);

// [SECTION] Keyboard focus
int IsKBFocus(const WINDOW* win);
void SetKBFocus(WINDOW* win);
void PushKBFocus(WINDOW* win);
void PopKBFocus();
void RemoveKBFocus(WINDOW* win);
// 1 when a window took the event (its event function returned non-zero).
int DistributeKBEvent(int event, WE_KEY_REC* rec);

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
