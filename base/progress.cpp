// progress.cpp - null-safe forwarding to the installed progress hook.
#include "base/progress.h"

// processHook is shared by every thread; threadHook is set per thread and takes precedence.
static const PROGRESS_HOOK* processHook = nullptr;
static thread_local const PROGRESS_HOOK* threadHook = nullptr;

void SetProgressHook(const PROGRESS_HOOK* h) { processHook = h; }
void SetThreadProgressHook(const PROGRESS_HOOK* h) { threadHook = h; }

// The hook is looked up on each call, so a handle should be used on the thread, and under the
// hook, that opened it.
static const PROGRESS_HOOK* Hook() { return threadHook ? threadHook : processHook; }

PROGRESS* ProgressOpen(WINDOW* parent, int x, int y, const char* title, long lo, long hi,
                       int cancelAllowed) {
    const PROGRESS_HOOK* hook = Hook();
    // A null parent or missing hook gives a null handle, which turns every later call with it into
    // a no-op.
    if (!parent || !hook || !hook->open) return nullptr;
    return static_cast<PROGRESS*>(hook->open(parent, x, y, title, lo, hi, cancelAllowed));
}
void ProgressSetRange(PROGRESS* p, long lo, long hi) {
    const PROGRESS_HOOK* hook = Hook();
    if (p && hook && hook->setRange) hook->setRange(p, lo, hi);
}
void ProgressSet(PROGRESS* p, long value) {
    const PROGRESS_HOOK* hook = Hook();
    if (p && hook && hook->set) hook->set(p, value);
}
int ProgressCancelled(PROGRESS* p) {
    const PROGRESS_HOOK* hook = Hook();
    // Without a hook or handle, 0 is returned: never cancelled.
    return (p && hook && hook->cancelled) ? hook->cancelled(p) : 0;
}
void ProgressClose(PROGRESS* p) {
    const PROGRESS_HOOK* hook = Hook();
    if (p && hook && hook->close) hook->close(p);
}
