// progress.h - the hook through which readers and writers show a progress dialog.
//
// The readers live below the toolkit and cannot open windows. The toolkit installs
// a PROGRESS_HOOK at start-up (its status-bar dialog with Cancel, kept live by the
// event loop); without a hook, or with a null parent window, every call is a no-op
// and nothing is ever cancelled.
#pragma once

struct WINDOW;  // toolkit window, opaque at this level

struct PROGRESS_HOOK {
    // Open a status bar dialog at (x, y) relative to parent; returns a handle or null.
    void* (*open)(WINDOW* parent, int x, int y, const char* title, long lo, long hi,
                  int cancelAllowed);
    void (*setRange)(void* h, long lo, long hi);
    void (*set)(void* h, long value);
    // Nonzero once the user pressed Cancel. Also lets the event loop run a step.
    int (*cancelled)(void* h);
    void (*close)(void* h);
};

void SetProgressHook(const PROGRESS_HOOK* hook);
// A thread's own hook: the calls below made on the calling thread use it instead of
// the one SetProgressHook installed (null: that one again). A reader on a helper
// thread reports its progress this way to the thread that shows it.
void SetThreadProgressHook(const PROGRESS_HOOK* hook);

struct PROGRESS;  // opaque handle
PROGRESS* ProgressOpen(WINDOW* parent, int x, int y, const char* title, long lo, long hi,
                       int cancelAllowed);
void ProgressSetRange(PROGRESS* p, long lo, long hi);
void ProgressSet(PROGRESS* p, long value);
int ProgressCancelled(PROGRESS* p);
void ProgressClose(PROGRESS* p);
