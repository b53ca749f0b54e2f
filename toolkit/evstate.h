// evstate.h - the event module's own state, shared by its files: events.cpp (loop,
// redraw, routing), wminit.cpp (start-up, shut-down), input.cpp (translation) and
// outline.cpp (drag outlines). Other modules go through the functions in events.h.
#pragma once

#include <cstdint>

#include "toolkit/events.h"

struct DIAL_CTRL {
    float scale;
    float lower, upper;   // limits of the value
    int16_t mode;
    int16_t last;         // last raw reading
    int16_t rawMin, rawMax;
};

constexpr int WM_NUM_DIALS = 9;

struct EVENT_STATE {
    EVENT_DISPATCH dispatch;
    WINDOW* EM_cwp = nullptr;     // window argument of the button functions
    WINDOW* EM_dialwp = nullptr;  // window that gets dial events
    DIAL_CTRL dialCtrl[WM_NUM_DIALS] = {
        {1, 0, 10000, 0, 0, -32767, 32767},      {2, 0, 20000, 0, 0, -32767, 32767},
        {3, 0, 30000, 0, 0, -32767, 32767},      {4, -40000, 40000, 0, 0, -32767, 32767},
        {5, -50000, 50000, 0, 0, -32767, 32767}, {10, 0, 1000, 1, 0, -100, 100},
        {20, 0, 2000, 1, 0, -100, 100},          {100, 0, 10000, 1, 0, -100, 100},
        {200, 0, 20000, 1, 0, -100, 100},
    };
    int rootWinX = 0, rootWinY = 0, rootWinXsz = 0, rootWinYsz = 0;  // program window, bottom-up screen
    int SimulateIndigo = 0;  // pretend a 1024 x 768 screen
    float scale = 1.0f;      // WM_SetScale: fonts and dialog layout for dense screens
    int animate_mouse = 0;
    WINDOW* animate_window = nullptr;
    int ontimer = 0;     // a redraw burst is being coalesced until redrawDeadline
    int doredraw = 0;    // the root redraw is due now
    int systemisup = 0;  // the first redraw request (the window's mapping) has arrived
    int cursorplanes = 0, pupplanes = 0, overlayplanes = 0, normalplanes = 0;
    int buttonMask = 0;          // 1 left, 2 middle, 4 right
    uint16_t modifierBits = 0;   // KM_ bits currently down (lock keys: currently on)
    int exitRequest = 0;
    int keypadStart = 1;         // keypad types characters until num lock is first touched
    int positioned = 0;          // InitPosition ran
    int glConfigured = 0;        // InitGL ran
    double redrawDeadline = 0;   // ms, while ontimer
    double idleStepStart = -1;   // ms, start of the current idle wait step
    double lastTick = 0;         // ms, last timer tick
    int mouseX = 0, mouseY = 0;  // last valuator readings, bottom-up screen pixels
    WINDOW* hoverWindow = nullptr;  // WM_SetHoverWindow
    int hoverOver = 0;              // the last WE_HOVER it got had a position
};

extern EVENT_STATE em;

// The pointer as a mouse record in root coordinates (top-down).
WE_MOUSE_REC WM_PointerRec();
// One device event from the graphics layer's queue, translated and delivered.
void TranslateInput(int dev, short value);
// The drag outline is taken off the screen (1 when it was drawn) and put back, around
// anything that redraws windows under it.
int HideOutline();
void ShowOutline(int hidden);
// 1 while a move or resize outline is up, with *start its rectangle when it began.
int OutlineStart(RECT* start);
// The outline forgets a parent window being freed.
void OutlineForget(WINDOW* win);
