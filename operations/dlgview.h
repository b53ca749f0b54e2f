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

struct WINDOW;
struct VIEW_DATA;

// The view's scene record, or null when the window is no longer in the tree or
// carries no scene record of its own.
VIEW_DATA* DialogViewData(WINDOW* view);
// Redraws the whole view window when it is alive and shown.
void RedrawDialogView(WINDOW* view);
// A dialog being disposed of: the view forgets it in dialogs[slot] when it still
// holds this very dialog. Nothing while the window manager frees the whole tree
// (the view may be gone already).
void ReleaseViewSlot(WINDOW* view, int slot, WINDOW* dialog);

// Convert ratios screen width / 1279 and height / 1023 while a dialog laid out for
// a 1280 x 1024 screen is built; EndDesignSpace sets them back to 1.
void BeginDesignSpace();
void EndDesignSpace();
// Width of text in font, in design-space pixels (what MakeWindow will scale back).
int DesignTextWidth(const char* text, int font);
