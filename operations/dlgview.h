// dlgview.h - what the view's dialogs share: reaching the view's scene record only
// while the view window is alive, redrawing the view, letting go of the view's
// dialog slot when a dialog is disposed of, and building in the 1280 x 1024 design
// space.
//
// Dialogs are top-level windows beside the view, not inside it, so the view may be
// freed first (its close box, or the window manager freeing the whole tree with the
// view stacked above its dialogs). A dialog therefore keeps the view's window, never
// its scene record, and asks DialogViewData each time.
// Depends on: toolkit (window tree, drawing, fonts), formats (VIEW_DATA).
#pragma once

#include "render/viewrec.h"
#include <cstddef>

struct WINDOW;
struct VIEW_DATA;
typedef int (*EVENT_FUNC)(int event, WINDOW* win, void* data);

// The view's scene record, or null when the window is no longer in the tree or
// carries no scene record of its own.
VIEW_DATA* DialogViewData(WINDOW* view);
// DialogViewData for a dialog being disposed of: null while the window manager frees
// the whole tree at shut-down.
VIEW_DATA* DisposingDialogViewData(WINDOW* view);
// Redraws the whole view window when it is alive and shown.
void RedrawDialogView(WINDOW* view);

// The common part of the dialogs' event functions, for a dialog of view kept in
// its dialogs[slot]: the close box is answered with keep (1: only hidden, 0: closed
// and freed); on dispose the view forgets the dialog and the record in userData
// (small blocks) is released.
int DialogEvent(int event, WINDOW* win, WINDOW* view, int slot, int keep);

// After an operation on the view's objects: the document's change signal with
// DOC_CHANGED_DIALOGS, on which the view's listener refreshes its open dialogs.
constexpr uint32_t DOC_CHANGED_DIALOGS = DOC_CHANGED_TRANSFORM | DOC_CHANGED_GEOMETRY | DOC_CHANGED_MARKS;
void RefreshViewDialogs(WINDOW* view);

// A zero-filled dialog record from the small blocks, or null.
void* NewDialogRecord(size_t size);

// Width of text in font, in design-space pixels (what MakeWindow will scale back).
int DesignTextWidth(const char* text, int font);

// Starts building a dialog: the design space, then its window (flags, title,
// border width, event function, record) with the border in SYSCLR[7]. On failure
// the ratios are back to 1, record is released and null returned.
WINDOW* BeginDesignDialog(int x, int y, int w, int h, int flags, const char* title, int border,
                          EVENT_FUNC eventFunc, void* record);
// Ends it: ratios back to 1, the parts inserted into dialog. When one of them is
// missing, all are freed with the dialog (whose dispose releases its record) and
// false is returned.
bool EndDesignDialog(WINDOW* dialog, WINDOW* const* parts, int n);
