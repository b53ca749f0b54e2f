// timers.h - countdown timers of windows, ticked once per 100 ms of idle time.
//
// CheckTimers runs after every idle wait of the event loop, so timers count idle
// ticks and do not advance while input keeps arriving. A timer that runs out calls
// its function with WE_TIMER, the window and the timer's TIMER_REC, then stops
// (mode 0), reloads (mode 1) or deletes itself (mode 2).
// Depends on: window, windraw (viewports), focus (curWin), toolkit/base (small blocks).
#pragma once

#include <cstdint>

#include "toolkit/window.h"

struct TIMER;

enum { TM_STOP = 0, TM_REPEAT = 1, TM_DELETE = 2 };

// What the timer function receives as data.
struct TIMER_REC {
    int32_t userValue;
    void* userData;
    int32_t stamp;         // process clock (times()) when it fired
    TIMER* self;
};

struct TIMER {
    WINDOW* window;        // may be none
    EVENT_FUNC eventFunc;  // receives WE_TIMER
    int32_t reload;        // ticks
    int32_t mode;          // TM_ value
    int32_t count;         // ticks left, 0 = idle
    TIMER_REC rec;
    TIMER* next;
    TIMER* prev;
};


TIMER* NewTimer();
void FreeTimer(TIMER* t);  // releases the record only; use DeleteTimer for a linked one
TIMER* AddTimer(WINDOW* window, EVENT_FUNC func, void* userData, int userValue, int ticks,
                int mode);
void SetTimer(TIMER* t, long reload, long count);
void UnSetTimer(TIMER* t);
void DeleteTimer(TIMER* t);
void CheckTimers();
// Deletes every timer of win (a window being freed must not leave one behind).
void DeleteWindowTimers(WINDOW* win);
void DeleteAllTimers();
// Timers linked in.
int TimerCount();
