// Rectangle algebra: the subtraction table case by case, intersection, list splicing,
// and a randomized check that subtraction pieces tile a minus b exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "toolkit/rectlist.h"

namespace {

// A plain comparable copy of a rectangle, so piece lists compare with EXPECT_EQ and print readably
// in failures.
struct R {
    int x, y, w, h;
    bool operator==(const R& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& os, const R& r) {
    return os << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")";
}

// Follows next links from the given node and keeps list order. A null list gives an empty vector.
std::vector<R> ToVec(const RECT_LIST* l) {
    std::vector<R> v;
    for (; l; l = l->next) v.push_back({l->x, l->y, l->w, l->h});
    return v;
}

// A stack node with no links, for arguments that belong to no list. No node made by Node is passed
// to FreeRectList.
RECT_LIST Node(R r) { return RECT_LIST{int16_t(r.x), int16_t(r.y), int16_t(r.w), int16_t(r.h), nullptr, nullptr}; }

// One subtraction case: b is subtracted from a, and pieces are listed in the order ClipRectsOuter
// links them.
struct OuterCase {
    const char* name;
    R b;
    std::vector<R> pieces;  // empty with covered = true: b covers a
    bool covered;
};

// a = (10, 10, 20, 20) throughout: it covers 10..30 in both directions.
const OuterCase kOuter[] = {
    {"in12=1 top-left inside", {0, 0, 20, 20}, {{20, 10, 10, 10}, {10, 20, 20, 10}}, false},
    {"in12=2 top-right inside", {20, 0, 20, 20}, {{10, 10, 10, 10}, {10, 20, 20, 10}}, false},
    {"in12=4 bottom-left inside", {0, 20, 20, 20}, {{10, 10, 20, 10}, {20, 20, 10, 10}}, false},
    {"in12=8 bottom-right inside", {20, 20, 20, 20}, {{10, 10, 20, 10}, {10, 20, 10, 10}}, false},
    {"in12=3 top edge covered", {0, 0, 40, 20}, {{10, 20, 20, 10}}, false},
    {"in12=5 left edge covered", {0, 0, 20, 40}, {{20, 10, 10, 20}}, false},
    {"in12=10 right edge covered", {20, 0, 20, 40}, {{10, 10, 10, 20}}, false},
    {"in12=12 bottom edge covered", {0, 20, 40, 20}, {{10, 10, 20, 10}}, false},
    {"in12=15 covered", {0, 0, 40, 40}, {}, true},
    {"in12=15 exactly equal", {10, 10, 20, 20}, {}, true},
    {"in21=3 notch from below", {15, 20, 10, 20}, {{10, 10, 5, 20}, {15, 10, 10, 10}, {25, 10, 5, 20}}, false},
    {"in21=3 Mt of height 0 dropped", {15, 10, 10, 30}, {{10, 10, 5, 20}, {25, 10, 5, 20}}, false},
    {"in21=12 notch from above", {15, 0, 10, 20}, {{10, 10, 5, 20}, {15, 20, 10, 10}, {25, 10, 5, 20}}, false},
    {"in21=10 notch from the left", {0, 15, 20, 10}, {{10, 10, 20, 5}, {20, 15, 10, 10}, {10, 25, 20, 5}}, false},
    {"in21=5 notch from the right", {20, 15, 20, 10}, {{10, 10, 20, 5}, {10, 15, 10, 10}, {10, 25, 20, 5}}, false},
    {"in21=15 hole", {15, 15, 10, 10}, {{10, 10, 20, 5}, {10, 15, 5, 10}, {25, 15, 5, 10}, {10, 25, 20, 5}}, false},
    {"in21=15 hole on the left edge", {10, 15, 10, 10}, {{10, 10, 20, 5}, {20, 15, 10, 10}, {10, 25, 20, 5}}, false},
    {"in21=0 horizontal bar across", {0, 15, 40, 10}, {{10, 10, 20, 5}, {10, 25, 20, 5}}, false},
    {"in21=0 vertical bar across", {15, 0, 10, 40}, {{10, 10, 5, 20}, {25, 10, 5, 20}}, false},
};

// For each case, a is made fresh on the heap while b stays on the stack.
TEST(ClipRectsOuter, TableOfCornerCases) {
    for (const OuterCase& c : kOuter) {
        SCOPED_TRACE(c.name);
        RECT_LIST* a = NewRectNode(10, 10, 20, 20);
        RECT_LIST b = Node(c.b);
        // Whenever b overlaps a, the result is a new list and never a itself, even when b covers a
        // and nothing remains.
        RECT_LIST* out = ClipRectsOuter(a, &b);
        ASSERT_NE(out, a) << "overlapping rectangles must give new pieces";
        if (c.covered) {
            EXPECT_EQ(out, nullptr);
        } else {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->prev, nullptr);
            // Order matters here. For example, a notch from below gives the left strip, then the
            // part above the notch, then the right strip.
            EXPECT_EQ(ToVec(out), c.pieces);
        }
        FreeRectList(out);
        // Both lists are freed, because a stays owned by the caller after ClipRectsOuter.
        FreeRectList(a);
    }
}

TEST(ClipRectsOuter, NonOverlappingReturnsTheSameNode) {
    // The cases are a right neighbour sharing x 30, a lower neighbour sharing y 30, one touching
    // only at the corner, one far away, and a zero-width b inside a. None of them counts as
    // overlap, so a itself comes back.
    const R apart[] = {{30, 10, 10, 10}, {10, 30, 10, 10}, {0, 0, 10, 10}, {100, 100, 5, 5}, {15, 15, 0, 5}};
    for (const R& r : apart) {
        SCOPED_TRACE(testing::Message() << r);
        RECT_LIST* a = NewRectNode(10, 10, 20, 20);
        RECT_LIST b = Node(r);
        EXPECT_EQ(ClipRectsOuter(a, &b), a);
        FreeRectList(a);
    }
}

TEST(ClipRectsInner, IntersectionOrNone) {
    RECT_LIST a = Node({10, 10, 20, 20});
    // b spans x 25..44 and y 5..14, while a spans 10..29 on both axes. The common part is x
    // 25..29, y 10..14.
    RECT_LIST b = Node({25, 5, 20, 10});
    RECT_LIST* in = ClipRectsInner(&a, &b);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ToVec(in), (std::vector<R>{{25, 10, 5, 5}}));
    FreeRectList(in);
    // This rectangle starts at x 30, where a ends, so edges that only touch do not intersect.
    RECT_LIST touching = Node({30, 10, 5, 5});
    EXPECT_EQ(ClipRectsInner(&a, &touching), nullptr);
}

TEST(RectList, SpliceDeleteAndPointTests) {
    RECT_LIST* head = NewRectNode(0, 0, 1, 1);
    RECT_LIST* tail = NewRectNode(9, 9, 1, 1);
    head->next = tail;
    tail->prev = head;
    RECT_LIST* mid = NewRectNode(1, 1, 1, 1);
    mid->next = NewRectNode(2, 2, 1, 1);
    mid->next->prev = mid;
    // Splicing mid's two-node list after head returns tail, the node that followed head. tail now
    // sits after the spliced nodes.
    EXPECT_EQ(AddRectsToList(head, mid), tail);
    EXPECT_EQ(ToVec(head), (std::vector<R>{{0, 0, 1, 1}, {1, 1, 1, 1}, {2, 2, 1, 1}, {9, 9, 1, 1}}));
    EXPECT_EQ(tail->prev, mid->next);
    // Removing mid returns the node that followed it, the second spliced node, which tail's prev
    // points to.
    EXPECT_EQ(DeleteRectFromList(mid), tail->prev);
    EXPECT_EQ(RectListCount(head), 3);
    FreeRectList(head);

    // The rectangle is at (10,10) with w 5 and h 5, so points 10..15 count as inside on both axes.
    EXPECT_TRUE(InRect(10, 10, 10, 10, 5, 5));
    EXPECT_TRUE(InRect(15, 15, 10, 10, 5, 5));  // both ends included
    EXPECT_FALSE(InRect(16, 15, 10, 10, 5, 5));
    RECT_LIST two = Node({0, 0, 5, 5});
    RECT_LIST other = Node({50, 50, 5, 5});
    two.next = &other;
    // (52,52) lies only in the second node, so the result shows that only the head is tested.
    EXPECT_FALSE(InRectList(52, 52, &two));  // only the head counts
}

// Pieces of a - b lie inside a, miss b, do not overlap each other and add up to a's
// area minus the intersection.
TEST(SubtractRectFromList, PiecesTileTheDifference) {
    // A fixed seed keeps the 3000 cases the same on every run.
    srand(7);
    for (int iter = 0; iter < 3000; iter++) {
        R ra = {rand() % 40, rand() % 40, 1 + rand() % 30, 1 + rand() % 30};
        // b may start up to 5 left of or above the origin and may reach past a. This gives
        // overlaps, containment and misses.
        R rb = {rand() % 50 - 5, rand() % 50 - 5, 1 + rand() % 40, 1 + rand() % 40};
        RECT_LIST* a = NewRectNode(ra.x, ra.y, ra.w, ra.h);
        RECT_LIST b = Node(rb);
        // A separate stack copy of a is used to measure the intersection, leaving a itself for
        // SubtractRectFromList.
        RECT_LIST an = Node(ra);
        RECT_LIST* in = ClipRectsInner(&an, &b);
        const long inter = RectListArea(in);
        FreeRectList(in);
        RECT_LIST* out = SubtractRectFromList(a, &b);
        // The pieces' area plus the intersection must equal a's area exactly, computed in long.
        // Together with the checks below, that pieces miss b, stay within a and do not overlap one
        // another, this means the pieces tile a minus b.
        ASSERT_EQ(RectListArea(out) + inter, long(ra.w) * ra.h) << ra << " - " << rb;
        for (RECT_LIST* p = out; p; p = p->next) {
            ASSERT_GT(p->w, 0);
            ASSERT_GT(p->h, 0);
            ASSERT_FALSE(RectsOverlap(p, &b));
            ASSERT_TRUE(p->x >= ra.x && p->y >= ra.y && p->x + p->w <= ra.x + ra.w && p->y + p->h <= ra.y + ra.h);
            for (RECT_LIST* q = p->next; q; q = q->next) ASSERT_FALSE(RectsOverlap(p, q));
        }
        FreeRectList(out);
    }
}

}  // namespace
