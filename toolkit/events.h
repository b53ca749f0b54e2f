// events.h - the window manager's start-up and event loop: the program window and
// root window, input translation and routing, moving and resizing windows by their
// frames, redraw coalescing, the cursor.
//
// GetEvents reads the graphics layer's input queue one event at a time and turns it
// into toolkit events: mouse buttons go through the dispatch table (the root's
// WM_MouseDown / WM_MouseTrack / WM_MouseUp by default) to the window under the
// pointer, keys to the keyboard focus (focus.h). While the queue is empty it waits in
// 100 ms steps and ticks the timers once per full idle step. Redraw requests are
// coalesced into one root redraw 0.5 s after the first of a burst (a deadline checked
// by the loop; no signal handler is involved).
// The code is split: events.cpp (loop, redraw, routing), wminit.cpp (start-up), input.cpp
// (translation), outline.cpp (drag outlines); evstate.h holds their shared state.
// Depends on: window, windraw, focus, timers, colors, fontman, platform/gfx.h,
// base (small blocks, errors).
#pragma once

#include <cstdint>

#include "toolkit/window.h"

// [SECTION] Records
struct DIAL_REC {
    int16_t dial;   // 0..8
    float value;    // lower limit + scaled change since the previous reading, clamped
};

// [SECTION] Dispatch table
typedef void (*PRINTSCREEN_FUNC)(int x, int y);
typedef void (*REDRAW_FUNC)(int dw, int dh);
typedef void (*INPUTCHANGE_FUNC)(int value);
typedef void (*QUIT_FUNC)();
typedef int (*SHORTCUT_FUNC)(int event, const WE_KEY_REC* rec);
typedef void (*MOVED_FUNC)(WINDOW* win);

// The functions the loop hands input to. Button functions get EM_cwp, the window the
// routing chose; the dial function gets the window set for dials.
struct EVENT_DISPATCH {
    EVENT_FUNC EM_LeftDownFunc = nullptr, EM_LeftTrackFunc = nullptr, EM_LeftUpFunc = nullptr;
    EVENT_FUNC EM_MiddleDownFunc = nullptr, EM_MiddleTrackFunc = nullptr, EM_MiddleUpFunc = nullptr;
    EVENT_FUNC EM_RightDownFunc = nullptr, EM_RightTrackFunc = nullptr, EM_RightUpFunc = nullptr;
    PRINTSCREEN_FUNC EM_PrintScreenFunc = nullptr;
    EVENT_FUNC EM_DialEventFunc = nullptr;
    REDRAW_FUNC EM_RedrawFunc = nullptr;
    INPUTCHANGE_FUNC EM_InputChangeFunc = nullptr;
    // The window manager asked the program window to close (its title-bar close
    // button): the function decides; without one the loop ends.
    QUIT_FUNC EM_QuitFunc = nullptr;
    // Keyboard shortcuts of the application: a key with control held is offered here
    // before the keyboard focus, any other key only when no window took it; never while
    // a modal window is up. Non-zero when the key was a shortcut.
    SHORTCUT_FUNC EM_ShortcutFunc = nullptr;
    // The user has just moved win by its title bar (the frame is at its new place).
    MOVED_FUNC EM_MovedFunc = nullptr;
};
// The table in use; InitWinMan fills it with the root's functions, and the
// application replaces entries afterwards.
EVENT_DISPATCH& WM_Dispatch();

// [SECTION] State reached from other modules
// The program window in bottom-up screen pixels (set by InitPosition, kept current by
// redraws).
void WM_ProgramWindow(int* x, int* y, int* w, int* h);
uint16_t WM_ModifierBits();  // KM_ bits currently down (lock keys: currently on)
// Set before InitPosition / InitWinMan: the screen is taken to be 1024 x 768.
void WM_SetSimulateIndigo(int on);
WINDOW* WM_AnimateWindow();  // the window set_animate_mouse named, or none
// The overlay plane count; returns the previous one. For exercising the shared-plane
// path on servers with and without overlays.
int WM_SetOverlayPlanes(int n);

// [SECTION] Start-up and shut-down
// The program window InitPosition(x, y, w, h) asks for on a screen of screenW x screenH:
// top-left corner (top-down) and size, in place. (-1, -1, ...) is the whole screen;
// (0, 0, -1, ...) the screen less a margin; otherwise -1 sizes reach the screen's edges.
void WM_PlaceProgramWindow(int screenW, int screenH, int* x, int* y, int* w, int* h);
void InitPosition(int x, int y, int w, int h);
// Whether -i (the 1024 x 768 screen) was asked for.
int WM_SimulateIndigo();
// The scale for dense screens (0.5 .. 4; anything else is 1), set before InitWinMan:
// fonts loaded afterwards are the X11 fonts nearest their pixel size times the scale,
// and dialogs laid out in design space (1280 x 1024) are that much larger. The program
// window and the view window keep their sizes (they follow the screen already).
void WM_SetScale(float scale);
float WM_Scale();
int InitGL();
// Palette, small blocks, the program window and its input, fonts, the root window.
// 0, or non-zero when the program window could not be opened (reported by the layer).
int InitWinMan(int flags, const char* title);
// Everything InitWinMan built is released and the program window closed; the window
// manager can be started again afterwards. Does not end the process.
void WM_Shutdown();
// The application's quit path: shuts down and ends the process with status.
[[noreturn]] void ExitWinMan(int status);

// [SECTION] Event loop
// mode 0 until ExitGetEvents or quit; 1 one event (waiting for it); 2 one event if
// one is queued, else returns at once (after ticking timers that are due). Returns 0.
int GetEvents(int mode);
// Monotonic milliseconds (the event loop's clock).
double WM_NowMs();
void ExitGetEvents();

// [SECTION] Window manager
int RootWinEventFunc(int event, WINDOW* win, void* data);
int WM_MouseDown(int event, WE_MOUSE_REC* rec);
int WM_MouseTrack(int event, WE_MOUSE_REC* rec);
int WM_MouseUp(int event, WE_MOUSE_REC* rec);
// A wheel notch at rec (root coordinates) goes as WE_WHEEL to the content of the window
// under the pointer and up its parents until one takes it (returns > 0). Nothing while
// a button press is being tracked, or outside the modal window. 1 when taken.
int WM_MouseWheel(WE_WHEEL_REC* rec);
// Outline moves and resizes. The outline is relative to parent's interior.
void WM_StartMove(WE_MOUSE_REC* rec, int x, int y, int w, int h, WINDOW* parent);
void WM_SetMoveBounds(int x, int y, int w, int h);
void WM_TrackMove(WE_MOUSE_REC* rec);
// The final outline rectangle (relative to the parent's interior).
RECT WM_EndMove(WE_MOUSE_REC* rec);
void WM_StartResize(WE_MOUSE_REC* rec, WINDOW* win, int part);
void WM_StartResizeRect(WE_MOUSE_REC* rec, int x, int y, int w, int h, int part, int flags, WINDOW* parent);
void WM_TrackResize(WE_MOUSE_REC* rec);
RECT WM_EndResize(WE_MOUSE_REC* rec);
void WM_RootRedraw(int dw, int dh);
void WM_RootInput(int value);
void WM_RootQuit();
void set_animate_mouse(char on, WINDOW* win);
// Pointer motion with no button held goes to win alone while it is set, as WE_HOVER
// with the latest position of a burst (what is queued is read first) in win's interior
// coordinates; once the pointer is no longer over win's content (off it, another window
// in front, out of the program window, a modal window up elsewhere, a press or an
// animation going on), one WE_HOVER with null data. Without a hover window the graphics
// layer queues no motion between presses. Null turns it off; a freed window goes too.
void WM_SetHoverWindow(WINDOW* win);
WINDOW* WM_HoverWindow();
// The hover step of the current pointer position (input.cpp calls it for a motion
// burst with no button down).
void WM_Hover();
short SetCursor(short n);

// Nonzero when pop-up / overlay planes exist; without them WF_OVERLAY windows share
// the normal planes and are repainted like any other window.
int WM_HaveOverlay();
// Drops the event module's references to a window being freed.
void WM_EventsForget(WINDOW* win);
