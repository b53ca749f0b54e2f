// rectlist.h - rectangles and doubly linked rectangle lists for clipping.
//
// A rectangle is x, y, w, h in screen pixels (origin top-left, y down); it covers
// x..x+w and y..y+h, and point tests include both ends. Lists describe the visible
// or exposed parts of windows: a chain of nodes from the small-block allocator whose
// head has no prev. ClipRectsOuter / ClipRectsInner look only at the head node of each
// list they are given; the list helpers below apply them to whole lists.
// Depends on: toolkit/base (small blocks, error reporting). No graphics.
#pragma once

#include <cstdint>

struct RECT {
    int16_t x, y, w, h;  // pixels
};

struct RECT_LIST {
    int16_t x, y, w, h;  // pixels, absolute unless the owner says otherwise
    RECT_LIST* next;     // none at the tail
    RECT_LIST* prev;     // none at the head
};

// One node holding the rectangle, or null when the allocator failed.
RECT_LIST* NewRectList();
RECT_LIST* NewRectNode(int x, int y, int w, int h);
// Frees every node from list on (null is fine).
void FreeRectList(RECT_LIST* list);
// Unlinks and frees node; returns its successor.
RECT_LIST* DeleteRectFromList(RECT_LIST* node);
// Splices list in right after node; returns the node that used to follow node.
RECT_LIST* AddRectsToList(RECT_LIST* node, RECT_LIST* list);
// A copy of the whole list (null for null or when the allocator failed).
RECT_LIST* CopyRectList(const RECT_LIST* list);
int RectListCount(const RECT_LIST* list);

int InRect(int px, int py, int x, int y, int w, int h);
// Tests only the head rectangle.
int InRectList(int px, int py, const RECT_LIST* list);
// Strict overlap: touching edges do not overlap; an empty rectangle overlaps nothing.
int RectsOverlap(const RECT_LIST* a, const RECT_LIST* b);

// a minus b, head rectangles only. When they do not overlap the result is a itself
// (the same node); when b covers a it is null; otherwise a new list of pieces.
RECT_LIST* ClipRectsOuter(RECT_LIST* a, const RECT_LIST* b);
// a intersected with b (head rectangles): a new single node, or null without overlap.
RECT_LIST* ClipRectsInner(const RECT_LIST* a, const RECT_LIST* b);

// Subtracts the rectangle r from every node of list, replacing partly covered nodes
// in place by their pieces and deleting covered ones. Returns the new head (null when
// nothing remains).
RECT_LIST* SubtractRectFromList(RECT_LIST* list, const RECT_LIST* r);
// Total area of the list in pixels (overlapping nodes count twice).
long RectListArea(const RECT_LIST* list);
