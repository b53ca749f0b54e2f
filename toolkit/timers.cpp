// timers.cpp - the timer list and its idle tick.
#include "toolkit/timers.h"

#include <sys/times.h>

#include <vector>

#include "toolkit/focus.h"
#include "base/smallbuf.h"
#include "toolkit/windraw.h"

static TIMER* timers = nullptr;  // list head; new timers go to the head

static uint32_t nextSerial = 1;  // tells a live timer from a new one at a reused address

// Private extension: the serial sits after the public fields.
struct TIMER_BLOCK {
    TIMER t;
    uint32_t serial;
};

static uint32_t SerialOf(const TIMER* t) { return reinterpret_cast<const TIMER_BLOCK*>(t)->serial; }

TIMER* NewTimer() {
    TIMER_BLOCK* b = static_cast<TIMER_BLOCK*>(SMBUF_Allocate(sizeof(TIMER_BLOCK)));
    if (!b) return nullptr;
    b->serial = nextSerial++;
    b->t.rec.self = &b->t;
    return &b->t;
}

static bool Linked(const TIMER* t) {
    for (const TIMER* p = timers; p; p = p->next)
        if (p == t) return true;
    return false;
}

static void UnlinkTimer(TIMER* t) {
    if (t->prev) t->prev->next = t->next;
    else if (timers == t) timers = t->next;
    if (t->next) t->next->prev = t->prev;
    t->next = t->prev = nullptr;
}

void FreeTimer(TIMER* t) {
    if (!t) return;
    if (Linked(t)) UnlinkTimer(t);
    SMBUF_Free(reinterpret_cast<TIMER_BLOCK*>(t));
}

TIMER* AddTimer(WINDOW* window, EVENT_FUNC func, void* userData, int userValue, int ticks, int mode) {
    TIMER* t = NewTimer();
    if (!t) return nullptr;
    t->window = window;
    t->eventFunc = func;
    t->reload = ticks;
    t->mode = mode;
    t->count = ticks > 0 ? ticks : 0;
    t->rec.userValue = userValue;
    t->rec.userData = userData;
    t->next = timers;
    if (timers) timers->prev = t;
    timers = t;
    return t;
}

void SetTimer(TIMER* t, long reload, long count) {
    if (!t) return;
    t->reload = int32_t(reload);
    t->count = int32_t(count > 0 ? count : 0);
}

void UnSetTimer(TIMER* t) {
    if (t) t->count = 0;
}

void DeleteTimer(TIMER* t) { FreeTimer(t); }

// A timer function may add, delete or re-arm timers, its own among them, so the
// tick works on a snapshot and re-checks each timer before touching it.
void CheckTimers() {
    struct Entry {
        TIMER* t;
        uint32_t serial;
    };
    std::vector<Entry> snap;
    for (TIMER* t = timers; t; t = t->next) snap.push_back({t, SerialOf(t)});
    auto alive = [](const Entry& e) { return Linked(e.t) && SerialOf(e.t) == e.serial; };
    for (const Entry& e : snap) {
        if (!alive(e)) continue;
        TIMER* t = e.t;
        if (t->count <= 0) continue;
        if (--t->count > 0) continue;
        if (t->eventFunc) {
            if (t->window) DevSetWindowViewport(t->window, nullptr, 1);
            struct tms tb;
            t->rec.stamp = int32_t(times(&tb));
            t->rec.self = t;
            t->eventFunc(WE_TIMER, t->window, &t->rec);
            if (WM_Press().curWin) DevSetWindowViewport(WM_Press().curWin, nullptr, 1);
            if (!alive(e)) continue;
        }
        switch (t->mode) {
        case TM_REPEAT: t->count = t->reload; break;
        case TM_DELETE: DeleteTimer(t); break;
        default: break;
        }
    }
}

void DeleteWindowTimers(WINDOW* win) {
    if (!win) return;
    TIMER* t = timers;
    while (t) {
        TIMER* next = t->next;
        if (t->window == win) DeleteTimer(t);
        t = next;
    }
}

void DeleteAllTimers() {
    while (timers) DeleteTimer(timers);
}

int TimerCount() {
    int n = 0;
    for (const TIMER* p = timers; p; p = p->next) n++;
    return n;
}
