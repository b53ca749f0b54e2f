// progress.cpp - null-safe forwarding to the installed progress hook.
#include "base/progress.h"

static const PROGRESS_HOOK* hook = nullptr;

void SetProgressHook(const PROGRESS_HOOK* h) { hook = h; }

PROGRESS* ProgressOpen(WINDOW* parent, int x, int y, const char* title, long lo, long hi,
                       int cancelAllowed) {
    if (!parent || !hook || !hook->open) return nullptr;
    return static_cast<PROGRESS*>(hook->open(parent, x, y, title, lo, hi, cancelAllowed));
}
void ProgressSetRange(PROGRESS* p, long lo, long hi) {
    if (p && hook && hook->setRange) hook->setRange(p, lo, hi);
}
void ProgressSet(PROGRESS* p, long value) {
    if (p && hook && hook->set) hook->set(p, value);
}
int ProgressCancelled(PROGRESS* p) {
    return (p && hook && hook->cancelled) ? hook->cancelled(p) : 0;
}
void ProgressClose(PROGRESS* p) {
    if (p && hook && hook->close) hook->close(p);
}
