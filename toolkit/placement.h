// placement.h - where a new or reopened dialog goes among the dialogs already open.
//
// A dialog keeps its usual place when that place is on the screen and overlaps none
// of the open dialogs (a nudge of a few pixels clear of a neighbour still counts).
// Otherwise it takes the first free place (on the screen, overlapping none) of a
// column right of its anchor (the view window), top to bottom; then the free place
// on the screen nearest its usual one, right or below first, off the anchor when
// there is such a place. With no free place left it is cascaded from its usual place: moved down and
// right in steps until it covers no open dialog entirely. It never leaves the screen
// (one larger than the screen keeps its top-left corner on it).
// Candidate places are the screen's top and left edges and the edges next to the
// open dialogs, so a free place found is flush with a neighbour.
// Depends on: window (frames, the root window).
#pragma once

#include <vector>

#include "toolkit/rectlist.h"

struct WINDOW;

// Where a frame of want's size, usually at want's corner, goes among taken (frames
// of open dialogs), with the column beside anchor, on a screen of screenW x screenH.
RECT PlaceAmong(const RECT& want, const std::vector<RECT>& taken, const RECT& anchor, int screenW, int screenH);

// A place the user chose (a dialog moved by hand, reopened): kept as it is while it is
// wholly on the screen and neither covers an open dialog entirely nor is covered by
// one; else PlaceAmong's place.
RECT PlaceChosen(const RECT& want, const std::vector<RECT>& taken, const RECT& anchor, int screenW, int screenH);

// Moves dialog (inserted in the tree) to PlaceAmong's place among the frames of the
// shown windows of others (dialog itself and null slots skipped), beside anchor, on
// the root window. The move maps it.
// With chosen, its frame is a place the user chose (PlaceChosen).
void PlaceDialog(WINDOW* dialog, WINDOW* const* others, int n, WINDOW* anchor, bool chosen = false);
