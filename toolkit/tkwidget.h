// tkwidget.h - small helpers shared by the widgets: placement below a parent's title
// bar, redrawing a widget outside the draw pass, the bell, bounded text copies.
//
// Widgets draw in their own interior coordinates (origin top-left, y down) when the
// window manager sends WE_DRAW; a widget that changes its look between draw passes
// (a pressed button, a moved thumb) redraws itself with TK_Redraw, which walks its
// visible rectangles and puts the caller's viewport back afterwards.
// Depends on: window, windraw, platform/gfx.h.
#pragma once

#include "base/tkerrors.h"

#include <cstddef>
#include <string>

struct WINDOW;

// Widget callbacks have the event-function signature: (code given at creation, the
// widget window, the client data given at creation). The result is ignored.
typedef int (*TK_CALLBACK)(int code, WINDOW* win, void* data);

// Height of parent's title bar (0 without a parent or a title): widgets made inside a
// titled window start below the bar.
int TK_TitleOffset(const WINDOW* parent);
// Redraws win and its subtree over its visible rectangles when it is mapped and open;
// the current viewport is restored afterwards.
void TK_Redraw(WINDOW* win);
// Sends WE_DRAW to win for each visible rectangle only (no frame or background), with
// the viewport set per rectangle; the current viewport is restored afterwards.
void TK_PartialRedraw(WINDOW* win);
// The keyboard bell.
void TK_Bell();
// Copies at most max characters of src into dst (dstSize bytes, always terminated).
void TK_CopyText(char* dst, size_t dstSize, const char* src, size_t max = (size_t)-1);
// True when win is the root or lies in the tree under it (a callback may have freed
// the window an event function was handling).
bool TK_WindowInTree(const WINDOW* win);
// True for a window that is mapped and neither closed nor hidden.
bool TK_IsShown(const WINDOW* win);

// [SECTION] Error codes of the text display toolkit item module (module 3)
enum {
    ERR_TK_FIELD_INVALID = 0xd0001, ERR_TK_FIELD_RANGE = 0xd0002, ERR_TK_STAT = 0xd0003,
    ERR_TK_NOMEM = 0xd0007,
};
inline constexpr ERROR_ENTRY TK_errorTable[] = {
    {0xc0000, "text display toolkit item"},
    {0xd0001, "Invalid Field Entry"},
    {0xd0002, "Field Entry OUT OF RANGE"},
    {0xd0003, "Unable to Stat file"},
    {0xd0004, "Unable to open help index file"},
    {0xd0005, "Unable to open help text file"},
    {0xd0006, "Help topic not found"},
    {0xd0007, "Out of memory in toolkit function"},
    {0, nullptr},
};
inline const bool TK_errorsRegistered = EMF_AddErrorTable(TK_errorTable);
