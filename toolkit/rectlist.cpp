// rectlist.cpp - rectangle lists and the clipping algebra.
#include "toolkit/rectlist.h"

#include <cstdio>

#include "base/smallbuf.h"

// [SECTION] Nodes and lists

RECT_LIST* NewRectList() {
    return static_cast<RECT_LIST*>(SMBUF_Allocate(sizeof(RECT_LIST)));
}

RECT_LIST* NewRectNode(int x, int y, int w, int h) {
    RECT_LIST* r = NewRectList();
    if (!r) return nullptr;
    // Coordinates are cut to int16_t.
    r->x = int16_t(x);
    r->y = int16_t(y);
    r->w = int16_t(w);
    r->h = int16_t(h);
    return r;
}

// Frees from this node to the end of the list. Nodes before it are left as they are.
void FreeRectList(RECT_LIST* list) {
    while (list) {
        RECT_LIST* next = list->next;
        SMBUF_Free(list);
        list = next;
    }
}

// Unlinks and frees the node and returns its successor so a walk can go on. There is no head
// pointer here, so a caller whose first node is deleted must move its own head.
RECT_LIST* DeleteRectFromList(RECT_LIST* node) {
    if (!node) return nullptr;
    RECT_LIST* next = node->next;
    if (node->prev) node->prev->next = next;
    if (next) next->prev = node->prev;
    SMBUF_Free(node);
    return next;
}

// Splices list in after node and returns node's old successor, which is the first node past the
// inserted ones. Example: A-B with X-Y spliced after A becomes A-X-Y-B and returns B. An empty
// list changes nothing.
RECT_LIST* AddRectsToList(RECT_LIST* node, RECT_LIST* list) {
    RECT_LIST* after = node->next;
    if (!list) return after;
    RECT_LIST* tail = list;
    while (tail->next) tail = tail->next;
    node->next = list;
    list->prev = node;
    tail->next = after;
    if (after) after->prev = tail;
    return after;
}

// All or nothing: if any node cannot be allocated, the partial copy is freed and null is returned,
// the same result as for an empty input.
RECT_LIST* CopyRectList(const RECT_LIST* list) {
    RECT_LIST* head = nullptr;
    RECT_LIST* tail = nullptr;
    for (; list; list = list->next) {
        RECT_LIST* n = NewRectNode(list->x, list->y, list->w, list->h);
        if (!n) {
            FreeRectList(head);
            return nullptr;
        }
        n->prev = tail;
        if (tail) tail->next = n;
        else head = n;
        tail = n;
    }
    return head;
}

int RectListCount(const RECT_LIST* list) {
    int n = 0;
    for (; list; list = list->next) n++;
    return n;
}

// Sizes of zero or less are skipped. The product is taken in long, so large int16_t sizes cannot
// overflow int.
long RectListArea(const RECT_LIST* list) {
    long a = 0;
    for (; list; list = list->next)
        if (list->w > 0 && list->h > 0) a += long(list->w) * list->h;
    return a;
}

// [SECTION] Point and overlap tests

int InRect(int px, int py, int x, int y, int w, int h) {
    // Both edges count as inside, so the point x + w lies in the rectangle. Corners that only
    // touch s are therefore still counted by CornersIn.
    return x <= px && px <= x + w && y <= py && py <= y + h;
}

int InRectList(int px, int py, const RECT_LIST* list) {
    return list && InRect(px, py, list->x, list->y, list->w, list->h);
}

int RectsOverlap(const RECT_LIST* a, const RECT_LIST* b) {
    // An empty rectangle overlaps nothing; without this a degenerate window (shrunk to
    // nothing by its parent) would produce corner combinations the tables do not cover.
    if (a->w <= 0 || a->h <= 0 || b->w <= 0 || b->h <= 0) return 0;
    // Strict comparisons, so rectangles that only share an edge do not overlap.
    return b->y < a->y + a->h && a->y < b->y + b->h && b->x < a->x + a->w && a->x < b->x + b->w;
}

// Corner flags of r that lie in s: top-left 1, top-right 2, bottom-left 4, bottom-right 8.
static int CornersIn(const RECT_LIST* r, const RECT_LIST* s) {
    // Example: r (0,0,10,10) and s (5,5,20,20): only r's bottom-right corner (10,10) lies in s,
    // giving 8.
    int f = 0;
    int rr = r->x + r->w, rb = r->y + r->h;
    if (InRect(r->x, r->y, s->x, s->y, s->w, s->h)) f |= 1;
    if (InRect(rr, r->y, s->x, s->y, s->w, s->h)) f |= 2;
    if (InRect(r->x, rb, s->x, s->y, s->w, s->h)) f |= 4;
    if (InRect(rr, rb, s->x, s->y, s->w, s->h)) f |= 8;
    return f;
}

// [SECTION] Subtraction and intersection

namespace {
// Collects the pieces of one subtraction in list order.
struct Pieces {
    RECT_LIST* head = nullptr;
    RECT_LIST* tail = nullptr;
    bool failed = false;
    void add(int x, int y, int w, int h) {
        if (failed) return;
        RECT_LIST* n = NewRectNode(x, y, w, h);
        if (!n) {
            failed = true;
            return;
        }
        n->prev = tail;
        if (tail) tail->next = n;
        else head = n;
        tail = n;
    }
    // Pieces that may be empty for touching edges are dropped.
    void addNonEmpty(int x, int y, int w, int h) {
        if (w > 0 && h > 0) add(x, y, w, h);
    }
};
}  // namespace

// Returns a itself when b misses it, null when b covers it, and otherwise a new list of the parts
// of a outside b. a itself is not freed here.
RECT_LIST* ClipRectsOuter(RECT_LIST* a, const RECT_LIST* b) {
    if (!a || !b) return a;
    if (!RectsOverlap(a, b)) return a;
    const int ar = a->x + a->w, ab = a->y + a->h;
    const int br = b->x + b->w, bb = b->y + b->h;
    Pieces p;
    auto T = [&](bool drop) {
        if (drop) p.addNonEmpty(a->x, a->y, a->w, b->y - a->y);
        else p.add(a->x, a->y, a->w, b->y - a->y);
    };
    auto B = [&](bool drop) {
        if (drop) p.addNonEmpty(a->x, bb, a->w, ab - bb);
        else p.add(a->x, bb, a->w, ab - bb);
    };
    auto L = [&](int s0, int s1, bool drop) {
        if (drop) p.addNonEmpty(a->x, s0, b->x - a->x, s1 - s0);
        else p.add(a->x, s0, b->x - a->x, s1 - s0);
    };
    auto R = [&](int s0, int s1, bool drop) {
        if (drop) p.addNonEmpty(br, s0, ar - br, s1 - s0);
        else p.add(br, s0, ar - br, s1 - s0);
    };

    // One corner of a inside b leaves an L of two pieces. Two adjacent corners leave one strip.
    // All four leave nothing.
    const int in12 = CornersIn(a, b);
    switch (in12) {
    // Example: a (0,0,10,10) and b (-5,-5,10,10): R gives (5,0,5,5) and B gives (0,5,10,5), 75 of
    // the 100 pixels, which is a without the 25 covered.
    case 1: R(a->y, bb, false); B(false); break;
    case 2: L(a->y, bb, false); B(false); break;
    case 4: T(false); R(b->y, ab, false); break;
    case 8: T(false); L(b->y, ab, false); break;
    case 3: B(false); break;
    case 5: R(a->y, ab, false); break;
    case 10: L(a->y, ab, false); break;
    case 12: T(false); break;
    case 15: return nullptr;
    case 0: {
        // No corner of a lies in b, so the pieces are chosen by which corners of b lie in a.
        const int in21 = CornersIn(b, a);
        switch (in21) {
        case 3:
            L(a->y, ab, false);
            p.addNonEmpty(b->x, a->y, b->w, b->y - a->y);  // Mt
            R(a->y, ab, false);
            break;
        case 12:
            L(a->y, ab, false);
            p.addNonEmpty(b->x, bb, b->w, ab - bb);  // Mb
            R(a->y, ab, false);
            break;
        // Only b's right corners lie in a, so b pokes in from the left: strips above and below b,
        // and a right piece beside it that may be empty when the edges meet.
        case 10: T(false); R(b->y, bb, true); B(false); break;
        case 5: T(false); L(b->y, bb, true); B(false); break;
        // b lies wholly within a: up to four pieces around it, with those made empty by shared
        // edges dropped.
        case 15: T(true); L(b->y, bb, true); R(b->y, bb, true); B(true); break;
        // A cross with no corners inside either. When a starts above b, b is a band across a and
        // leaves a top and a bottom piece; otherwise b is an upright band that leaves a left and a
        // right piece.
        case 0:
            if (a->y < b->y) {
                T(false);
                B(false);
            } else {
                L(a->y, ab, false);
                R(a->y, ab, false);
            }
            break;
        default:
            fprintf(stderr, "ClipRectsOuter: Bogus in21Flags value = %d\n", in21);
            return nullptr;
        }
        break;
    }
    default:
        fprintf(stderr, "ClipRectsOuter: Bogus in12Flags value = %d\n", in12);
        return nullptr;
    }
    if (p.failed) {
        // Out of small blocks (already reported): keep the rectangle whole rather than
        // losing a visible area.
        FreeRectList(p.head);
        return a;
    }
    return p.head;
}

RECT_LIST* ClipRectsInner(const RECT_LIST* a, const RECT_LIST* b) {
    // Returns a new node for the common area, or null when there is no overlap or no node can be
    // allocated.
    if (!a || !b || !RectsOverlap(a, b)) return nullptr;
    // The corner flags only sanity-check the pair; the intersection is the same for
    // every legal combination.
    const int in12 = CornersIn(a, b);
    switch (in12) {
    case 0: case 1: case 2: case 4: case 8: case 3: case 5: case 10: case 12: case 15: break;
    default:
        fprintf(stderr, "ClipRectsInner: Bogus in12Flags value = %d\n", in12);
        return nullptr;
    }
    const int in21 = CornersIn(b, a);
    switch (in21) {
    case 0: case 1: case 2: case 4: case 8: case 3: case 5: case 10: case 12: case 15: break;
    default:
        fprintf(stderr, "ClipRectsInner: Bogus in21Flags value = %d\n", in21);
        return nullptr;
    }
    // Example: a (0,0,10,10) and b (5,5,20,20) give (5,5,5,5).
    const int x0 = a->x > b->x ? a->x : b->x;
    const int y0 = a->y > b->y ? a->y : b->y;
    const int x1 = a->x + a->w < b->x + b->w ? a->x + a->w : b->x + b->w;
    const int y1 = a->y + a->h < b->y + b->h ? a->y + a->h : b->y + b->h;
    return NewRectNode(x0, y0, x1 - x0, y1 - y0);
}

// Replaces each node of list by its parts outside r and returns the new head, which is null when r
// covers everything.
RECT_LIST* SubtractRectFromList(RECT_LIST* list, const RECT_LIST* r) {
    RECT_LIST* head = list;
    RECT_LIST* node = list;
    while (node) {
        RECT_LIST* pieces = ClipRectsOuter(node, r);
        if (pieces == node) {
            node = node->next;
            continue;
        }
        if (!pieces) {
            if (node == head) head = node->next;
            node = DeleteRectFromList(node);
            continue;
        }
        // Pieces go in after node, and the walk resumes past them at after, so the new pieces are
        // not clipped a second time.
        RECT_LIST* after = AddRectsToList(node, pieces);
        if (node == head) head = pieces;
        DeleteRectFromList(node);
        node = after;
    }
    // The first node of the result has no predecessor.
    if (head) head->prev = nullptr;
    return head;
}
