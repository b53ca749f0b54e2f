// Window tree without a display: links, coordinates, visible regions, exposure,
// moving and resizing, raising and lowering, removal with dispose events, hit testing
// and button routing called directly with root-coordinate records.
#include <set>

#include "toolkit/tests/tkfixture.h"

namespace {

using Tree = HeadlessTree;

// Adds the window straight under the root and maps it. Each call puts the new window in front of
// those added before, so the last Top is rootWindow->child.
WINDOW* Top(const char* name, int x, int y, int w, int h, int flags = WF_NOTITLE, int border = 0,
            const char* title = nullptr) {
    WINDOW* win = MakeRecWindow(name, x, y, w, h, flags, border, title);
    EXPECT_EQ(AddWindow(win), 0);
    MapWindow(win);
    return win;
}

// Only links the window under parent and leaves it unmapped. Callers map the parent afterwards so
// the whole group is placed and drawn in one go.
WINDOW* Sub(WINDOW* parent, const char* name, int x, int y, int w, int h, int flags = WF_NOTITLE, int border = 0,
            const char* title = nullptr) {
    WINDOW* win = MakeRecWindow(name, x, y, w, h, flags, border, title);
    EXPECT_EQ(AddSubWindow(parent, win), 0);
    return win;
}

// The child list runs from newest to oldest through next, and the last window's next is null. Only
// prev closes the ring: the first child's prev is the last child, and a lone child's prev is
// itself.
TEST_F(Tree, InsertionKeepsTheSiblingRingAndRefusesSecondInsertion) {
    WINDOW* a = Top("a", 10, 10, 50, 50);
    WINDOW* b = Top("b", 20, 20, 50, 50);
    WINDOW* c = Top("c", 30, 30, 50, 50);
    EXPECT_EQ(rootWindow->child, c);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(c->prev, a) << "the first child's prev is the last child";
    EXPECT_EQ(b->prev, c);
    EXPECT_EQ(a->prev, b);

    // b is already in the tree, so the second insertion fails and reports exactly one error,
    // ERR_WM_ADDED_TWICE.
    EXPECT_NE(AddWindow(b), 0);
    EXPECT_EQ(Errors(), std::vector<int>{ERR_WM_ADDED_TWICE});
    WINDOW* inner = Sub(c, "inner", 1, 1, 5, 5);
    EXPECT_NE(AddSubWindow(inner, c), 0) << "a window cannot go below itself";

    // Unlinking must repair both directions: c->next skips b, a->prev becomes c, and the head's
    // prev still points at the new last child. b's dispose event is checked once at the end.
    DeleteWindow(b, 1);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->prev, c);
    EXPECT_EQ(c->prev, a);
    DeleteWindow(a, 1);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(c->prev, c);
    EXPECT_EQ(EventsOf("b", WE_DISPOSE).size(), 1u);
}

TEST_F(Tree, ChildrenAreShiftedOrShrunkIntoTheParentInterior) {
    WINDOW* dlg = MakeRecWindow("dlg", 100, 100, 300, 200, WF_NOTITLE, 3);
    AddWindow(dlg);
    WINDOW* left = Sub(dlg, "left", -10, -5, 50, 40);
    WINDOW* over = Sub(dlg, "over", 270, 180, 50, 40, WF_CLOSEBOX, 0, "t");
    MapWindow(dlg);
    // dlg's border of 3 puts its interior at 103,103, with a size of 294 x 194. "left" asked for
    // -10,-5, so it is shifted to the interior's corner and keeps its width of 50.
    EXPECT_EQ(left->frame.x, 103);
    EXPECT_EQ(left->frame.y, 103);
    EXPECT_EQ(left->frame.w, 50);
    EXPECT_EQ(over->frame.x, 103 + 270);
    // "over" would end at 270 + 50 = 320, past 294, so it is shrunk to 24 wide and 194 - 180 = 14
    // high. Its title bar follows the width, and the close box sits at int(24 - 1.6 * 15) = 0.
    EXPECT_EQ(over->frame.w, 294 - 270);
    EXPECT_EQ(over->frame.h, 194 - 180);
    EXPECT_EQ(over->title->width, over->frame.w);
    EXPECT_EQ(over->closeBoxX, int(over->frame.w - 1.6 * 15));

    // The children go back to interior-relative coordinates. ContainWindow only works on absolute
    // ones, so calling it on left now reports ERR_WM_NOTABSOLUTE.
    MakeWinRelative(dlg);
    EXPECT_EQ(left->frame.x, 0) << "relative to the interior once more";
    EXPECT_FALSE(left->state & WS_ABSOLUTE);
    ContainWindow(left);
    EXPECT_EQ(Errors(), std::vector<int>{ERR_WM_NOTABSOLUTE});
}

TEST_F(Tree, VisibleRegionsAndFramelessWindows) {
    WINDOW* low = Top("low", 100, 100, 200, 200);
    Top("glass", 0, 0, 1280, 1024, WF_FRAMELESS);  // between the two: hides nothing
    WINDOW* high = Top("high", 150, 150, 200, 200);
    // low covers 100..300 and high covers 150..350, so they overlap by 150 x 150. That leaves low
    // 40000 - 22500 = 17500 visible. The frameless "glass" in between takes nothing from low.
    EXPECT_EQ(RectListArea(low->visRects), 200L * 200 - 150L * 150);
    EXPECT_EQ(RectListArea(high->visRects), 200L * 200);

    // Children of a frameless container are not clipped by the container's higher
    // siblings; children of a framed one are.
    WINDOW* framed = Top("framed", 400, 400, 100, 100);
    WINDOW* fkid = Sub(framed, "fkid", 0, 0, 100, 100);
    MapWindow(framed);
    Top("cover", 450, 400, 100, 100);
    // cover starts at x 450, halfway across fkid's 400..500, so only the left 50 x 100 stays
    // visible. GetVisibleRegions hands back a list that the caller frees.
    RECT_LIST* v = GetVisibleRegions(fkid);
    EXPECT_EQ(RectListArea(v), 50L * 100);
    FreeRectList(v);
    WINDOW* box = Top("box", 600, 600, 100, 100, WF_FRAMELESS);
    WINDOW* bkid = Sub(box, "bkid", 0, 0, 100, 100);
    MapWindow(box);
    Top("boxcover", 650, 600, 100, 100);
    // The same overlap on the child of a frameless container removes nothing: bkid keeps its full
    // 100 x 100.
    v = GetVisibleRegions(bkid);
    EXPECT_EQ(RectListArea(v), 100L * 100);
    FreeRectList(v);
}

TEST_F(Tree, ClosingRepaintsExactlyWhatLayUnderneath) {
    WINDOW* a = Top("a", 100, 100, 400, 300);
    WINDOW* b = Top("b", 200, 200, 400, 300);
    evLog.clear();
    CloseWindow(b, 0);
    EXPECT_TRUE(EventsOf("b", WE_DRAW).empty());
    // a spans 100..500 x 100..400 and b spans 200..600 x 200..500. The part of b over a is 300 x
    // 200 = 60000. The rest of b's 120000 is repainted on the root.
    const long underA = (500 - 200) * (400 - 200);
    EXPECT_EQ(DrawnArea("a"), underA);
    EXPECT_EQ(DrawnArea("root"), 400L * 300 - underA);
    // Each draw rectangle sent to a lies inside the uncovered part, so no pixel outside it is
    // repainted.
    for (const EV& e : EventsOf("a", WE_DRAW)) {
        EXPECT_GE(e.x, 200);
        EXPECT_GE(e.y, 200);
        EXPECT_LE(e.x + e.w, 500);
        EXPECT_LE(e.y + e.h, 400);
    }
    EXPECT_EQ(RectListArea(a->visRects), 400L * 300);

    // Reopened: drawn again, but WE_MAP only ever once.
    evLog.clear();
    // Mapping again repaints b's whole 400 x 300 but sends no second WE_MAP.
    MapWindow(b);
    EXPECT_TRUE(EventsOf("b", WE_MAP).empty());
    EXPECT_EQ(DrawnArea("b"), 400L * 300);
}

TEST_F(Tree, MappedEventOnceEvenWhenFirstMappedFullyCovered) {
    Top("cover", 0, 0, 1280, 1024);
    WINDOW* hidden = MakeRecWindow("hidden", 10, 10, 50, 50);
    AddWindow(hidden);
    MakeBottomSibling(hidden);
    MapWindow(hidden);
    // The full-screen cover hides hidden entirely, so it has no visible rectangles at all. It
    // still counts as mapped for the single WE_MAP checked below.
    EXPECT_EQ(hidden->visRects, nullptr);
    CloseWindow(hidden, 0);
    MapWindow(hidden);
    EXPECT_EQ(EventsOf("hidden", WE_MAP).size(), 1u);
}

TEST_F(Tree, ClosingAnOverlayRepaintsOnlyOverlaysWhenTheyHaveTheirOwnPlanes) {
    Top("below", 0, 0, 300, 300);
    Top("menu1", 50, 50, 100, 100, WF_NOTITLE | WF_OVERLAY);
    WINDOW* m2 = Top("menu2", 100, 100, 100, 100, WF_NOTITLE | WF_OVERLAY);
    // WM_SetOverlayPlanes returns the previous setting, which is put back right after the close so
    // later steps run without overlay planes.
    const int saved = WM_SetOverlayPlanes(2);
    evLog.clear();
    CloseWindow(m2, 0);
    WM_SetOverlayPlanes(saved);
    // menu1 (50..150) and menu2 (100..200) overlap by 50 x 50. With overlay planes only that
    // overlap is redrawn, and the normal-plane windows beneath are left alone.
    EXPECT_EQ(DrawnArea("menu1"), 50L * 50);
    EXPECT_EQ(DrawnArea("below"), 0);
    EXPECT_EQ(DrawnArea("root"), 0);

    // Without overlay planes menus share the normal planes: everything under it is
    // repainted.
    MapWindow(m2);
    evLog.clear();
    CloseWindow(m2, 0);
    // Without overlay planes the whole 100 x 100 under menu2 is repainted. It is split between
    // menu1 and below, and root gets nothing because below covers it.
    EXPECT_EQ(DrawnArea("menu1") + DrawnArea("below"), 100L * 100);
}

TEST_F(Tree, MovingExposesTheUncoveredStripOnly) {
    WINDOW* a = Top("a", 100, 100, 200, 100);
    evLog.clear();
    // Moves a by 50 to the right. The 50 x 100 strip it leaves (x 100..150) is repainted on the
    // root, and a redraws all of its 200 x 100 in the new place.
    UpdateExposedArea(a, 50, 0, 0, 0, 1);
    EXPECT_EQ(a->frame.x, 150);
    EXPECT_EQ(DrawnArea("root"), 50L * 100);
    EXPECT_EQ(DrawnArea("a"), 200L * 100);
}

TEST_F(Tree, ResizingScalesChildPositionsAndOnlyResizableSizes) {
    WINDOW* p = MakeRecWindow("p", 0, 0, 200, 100);
    AddWindow(p);
    WINDOW* fixed = Sub(p, "fixed", 100, 40, 40, 30);
    MoveChildren();
    WINDOW* grow = Sub(p, "grow", 50, 20, 40, 30);
    MoveChildren(0);
    ASSERT_TRUE(grow->flags & WF_RESIZABLE);
    ASSERT_TRUE(fixed->flags & WF_FIXED);
    // p grows from 200 x 100 to 400 x 200, a factor of 2. fixed's position scales from 100,40 to
    // 200,80 while its 40 width stays. grow's position scales from 50 to 100 and its size doubles
    // to 80 x 60. Each of the three windows gets exactly one WE_RESIZE.
    RMoveWindow(p, 0, 0, 200, 100, 1);
    EXPECT_EQ(p->frame.w, 400);
    EXPECT_EQ(fixed->frame.x, 200);
    EXPECT_EQ(fixed->frame.y, 80);
    EXPECT_EQ(fixed->frame.w, 40);
    EXPECT_EQ(grow->frame.x, 100);
    EXPECT_EQ(grow->frame.w, 80);
    EXPECT_EQ(grow->frame.h, 60);
    for (const char* n : {"p", "fixed", "grow"}) EXPECT_EQ(EventsOf(n, WE_RESIZE).size(), 1u) << n;
}

TEST_F(Tree, FreeingReachesEveryOwnerOnceAndOwnedDataIsReleased) {
    int before = 0;
    // Counts the small-buffer blocks in use before the tree is built. The count at the end must
    // match it, so every block the windows take has to come back.
    for (int i = 0; i < numSMBufEntries; i++) before += blockTable[i].inUse;
    WINDOW* top = Top("top", 10, 10, 300, 300);
    WINDOW* mid = Sub(top, "mid", 5, 5, 100, 100);
    Sub(mid, "leaf1", 1, 1, 10, 10);
    Sub(mid, "leaf2", 20, 1, 10, 10);
    MapWindow(top);

    // WS_OWNSDATA ties both SMBUF buffers to the window's lifetime. Without that flag the final
    // block count would come out higher than the starting one.
    WINDOW* owned = MakeWindow(1, 1, 5, 5, WF_NOTITLE, nullptr, 0, nullptr, nullptr);
    owned->state |= WS_OWNSDATA;
    owned->userData = SMBUF_Allocate(100);
    owned->auxData = SMBUF_Allocate(30);
    AddSubWindow(top, owned);

    // GenDisposeWindow sends WE_DISPOSE to top's descendants but not to top itself, and leaves top
    // in the tree for the close below.
    GenDisposeWindow(top);
    EXPECT_EQ(EventsOf("top", WE_DISPOSE).size(), 0u) << "descendants only";
    EXPECT_EQ(EventsOf("leaf2", WE_DISPOSE).size(), 1u);
    evLog.clear();
    // The records were released by the first dispose; make fresh ones to count again.
    for (WINDOW* w : {mid, mid->child, mid->child->next}) w->userData = new WinRec{"again"};

    // Closing with 1 frees the whole subtree. mid and its two leaves report dispose once each
    // under their fresh records, top reports once, and the root is left empty.
    CloseWindow(top, 1);
    EXPECT_EQ(EventsOf("again", WE_DISPOSE).size(), 3u);
    EXPECT_EQ(EventsOf("top", WE_DISPOSE).size(), 1u);
    EXPECT_EQ(rootWindow->child, nullptr);
    int after = 0;
    for (int i = 0; i < numSMBufEntries; i++) after += blockTable[i].inUse;
    EXPECT_EQ(after, before) << "window records, frame parts, rectangles and owned data all returned";
}

TEST_F(Tree, RaisingKeepsFocusAndLoweringUncoversTheOthers) {
    WINDOW* a = Top("a", 100, 100, 200, 200);
    WINDOW* b = Top("b", 150, 150, 200, 200);
    PushKBFocus(a);
    PushEventFocus(a);
    // Raising a leaves both focus stacks untouched. b then loses the 150 x 150 where the two
    // overlap.
    MakeTopSibling(a);
    EXPECT_EQ(rootWindow->child, a);
    EXPECT_TRUE(IsKBFocus(a));
    EXPECT_EQ(WM_EventFocus(), a);
    EXPECT_EQ(RectListArea(b->visRects), 200L * 200 - 150L * 150);
    PopEventFocus();

    evLog.clear();
    // After lowering, b is first in the list with all 200 x 200 visible, while a loses the
    // overlap. b gets draw events for the part that a was covering.
    MakeBottomSibling(a);
    EXPECT_EQ(rootWindow->child, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(RectListArea(b->visRects), 200L * 200);
    EXPECT_EQ(RectListArea(a->visRects), 200L * 200 - 150L * 150);
    EXPECT_GT(DrawnArea("b"), 0) << "the window now on top is repainted where it was covered";
}

TEST_F(Tree, FindWindowParts) {
    WINDOW* w = Top("w", 100, 100, 300, 200, WF_CLOSEBOX, 3, "Title");
    Top("plain", 500, 500, 100, 100, WF_NOTITLE, 3);
    WINDOW* kid = Sub(w, "kid", 10, 40, 50, 50);
    MapWindow(w);
    // 300 - int(1.6 * 15) = 276, the close box's x inside the frame. The cases below depend on
    // this value.
    ASSERT_EQ(w->closeBoxX, 276);
    ASSERT_EQ(w->closeBoxY, 5);
    struct Case {
        int x, y;
        const char* name;
        int part;
    };
    // Corners reach along the edges: 101,140 on the left edge still counts as top-left. The frame
    // includes x + w and y + h, so 400,300 is the bottom-right corner, while 401,200 hits nothing.
    // "plain" has a border but no title, so its top strip answers WP_TOP.
    const Case cases[] = {
        {200, 200, "w", WP_CONTENT},     {200, 115, "w", WP_TITLE},      {200, 105, "w", WP_TOP},
        {105, 105, "w", WP_TOPLEFT},     {395, 105, "w", WP_TOPRIGHT},   {380, 110, "w", WP_CLOSEBOX},
        {101, 200, "w", WP_LEFT},        {101, 140, "w", WP_TOPLEFT},    {101, 290, "w", WP_BOTTOMLEFT},
        {398, 200, "w", WP_RIGHT},       {398, 140, "w", WP_TOPRIGHT},   {398, 290, "w", WP_BOTTOMRIGHT},
        {200, 299, "w", WP_BOTTOM},      {400, 300, "w", WP_BOTTOMRIGHT}, {550, 501, "plain", WP_TOP},
        {130, 160, "kid", WP_CONTENT},   {401, 200, nullptr, WP_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Starting from -1 makes sure FindWindow really writes the part for every hit.
        short where = -1;
        WINDOW* hit = FindWindow(rootWindow->child, c.x, c.y, &where);
        if (!c.name) {
            EXPECT_EQ(hit, nullptr);
        } else {
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(RecOf(hit)->name, c.name);
            EXPECT_EQ(where, c.part);
        }
    }
    // kid's frame is 100 + 3 (border) + 10 = 113, which is why 130,160 finds kid rather than w.
    EXPECT_EQ(kid->frame.x, 113);
}

TEST_F(Tree, DoubleBufferedFramesRedrawOnlyModifiedWindows) {
    WINDOW* a = Top("a", 10, 10, 100, 100);
    Top("b", 300, 300, 100, 100);
    evLog.clear();
    // Mapping already drew a into one buffer, so over the next two frames a is drawn only once
    // more.
    NextFrame();
    NextFrame();
    EXPECT_EQ(EventsOf("a", WE_DRAW).size(), 1u) << "mapping drew it into the current buffer already";
    evLog.clear();
    NextFrame();
    NextFrame();
    EXPECT_TRUE(EventsOf("a", WE_DRAW).empty());
    // Only windows marked modified are redrawn on the next frame: a is redrawn, b is not.
    ModifyWindow(a);
    NextFrame();
    EXPECT_EQ(EventsOf("a", WE_DRAW).size(), 1u);
    EXPECT_TRUE(EventsOf("b", WE_DRAW).empty());
}

// [SECTION] Button routing

WE_MOUSE_REC At(int x, int y) { return WE_MOUSE_REC{int16_t(x), int16_t(y), 0, 0}; }

TEST_F(Tree, ContentPressClimbsToTheFirstTakerInItsInteriorCoordinates) {
    WINDOW* dlg = MakeRecWindow("dlg", 100, 100, 300, 200, WF_NOTITLE, 3);
    AddWindow(dlg);
    WINDOW* label = Sub(dlg, "label", 10, 10, 100, 30);
    MapWindow(dlg);
    // With takeButtons at 0 the label refuses the press, so it climbs to dlg. The label still sees
    // it first, at 123 - 113 = 10.
    const_cast<WinRec*>(RecOf(label))->takeButtons = 0;
    WE_MOUSE_REC r = At(123, 118);
    EXPECT_EQ(WM_MouseDown(WE_LEFT_DOWN, &r), 1);
    EXPECT_EQ(WM_Press().curWin, dlg);
    auto downs = EventsOf("dlg", WE_LEFT_DOWN);
    ASSERT_EQ(downs.size(), 1u);
    // The press is given in dlg's interior coordinates: 123 - 103 = 20 and 118 - 103 = 15.
    EXPECT_EQ(downs[0].x, 20);
    EXPECT_EQ(downs[0].y, 15);
    auto labelDowns = EventsOf("label", WE_LEFT_DOWN);
    ASSERT_EQ(labelDowns.size(), 1u);
    EXPECT_EQ(labelDowns[0].x, 10);

    WE_MOUSE_REC m = At(130, 120);
    WM_MouseTrack(WE_LEFT_TRACK, &m);
    WE_MOUSE_REC u = At(131, 121);
    WM_MouseUp(WE_LEFT_UP, &u);
    auto ups = EventsOf("dlg", WE_LEFT_UP);
    ASSERT_EQ(ups.size(), 1u);
    // The release at 131 becomes 131 - 103 = 28. Once the button is up, no window is held as the
    // pressed one.
    EXPECT_EQ(ups[0].x, 28);
    EXPECT_EQ(EventsOf("dlg", WE_LEFT_TRACK).size(), 2u) << "the move and the track before the up";
    EXPECT_EQ(WM_Press().curWin, nullptr);
}

TEST_F(Tree, ReleaseOutsideSendsLeaveOnceAndUpOutsideNeverUp) {
    WINDOW* w = Top("w", 100, 100, 100, 100);
    WE_MOUSE_REC r = At(150, 150);
    WM_MouseDown(WE_MIDDLE_DOWN, &r);
    ASSERT_EQ(WM_Press().curWin, w);
    // Dragging outside w with the middle button sends one WE_LEAVE. None of the track events reach
    // w while the pointer is outside.
    for (int i = 0; i < 3; i++) {
        WE_MOUSE_REC m = At(300 + i, 300);
        WM_MouseTrack(WE_MIDDLE_TRACK, &m);
    }
    WE_MOUSE_REC other = At(150, 150);
    WM_MouseTrack(WE_LEFT_TRACK, &other);  // not the pressed button: ignored
    WE_MOUSE_REC u = At(310, 300);
    WM_MouseUp(WE_MIDDLE_UP, &u);
    EXPECT_EQ(EventsOf("w", WE_LEAVE).size(), 1u);
    EXPECT_EQ(EventsOf("w", WE_MIDDLE_TRACK).size(), 0u);
    EXPECT_EQ(EventsOf("w", WE_MIDDLE_UP).size(), 0u);
    auto out = EventsOf("w", WE_UP_OUTSIDE);
    ASSERT_EQ(out.size(), 1u);
    // A release outside gives WE_UP_OUTSIDE instead of WE_MIDDLE_UP, still in w's coordinates: 310
    // - 100 = 210.
    EXPECT_EQ(out[0].x, 210);
}

TEST_F(Tree, ModalFocusIgnoresClicksOutside) {
    WINDOW* main = Top("main", 0, 0, 600, 600);
    WINDOW* dlg = Top("dlg", 100, 100, 200, 100);
    PushEventFocus(dlg);
    WE_MOUSE_REC r = At(500, 500);
    // While dlg holds the event focus, a press elsewhere returns 0, reaches no window and starts
    // no press.
    EXPECT_EQ(WM_MouseDown(WE_LEFT_DOWN, &r), 0);
    EXPECT_TRUE(EventsOf("main", WE_LEFT_DOWN).empty());
    EXPECT_EQ(WM_Press().curWin, nullptr);
    WE_MOUSE_REC in = At(150, 150);
    EXPECT_EQ(WM_MouseDown(WE_LEFT_DOWN, &in), 1);
    EXPECT_EQ(WM_Press().curWin, dlg);
    PopEventFocus();
    (void)main;
}

TEST_F(Tree, CloseBoxTakesTheRightButtonOnlyAndClosesOnReleaseInside) {
    WINDOW* w = Top("w", 100, 100, 300, 200, WF_CLOSEBOX, 3, "T");
    // The close box is at 276,5 in the frame, so this aims 5 pixels into it: 381,110 on the
    // screen.
    const int cx = 100 + w->closeBoxX + 5, cy = 100 + w->closeBoxY + 5;
    WE_MOUSE_REC l = At(cx, cy);
    // The left button on the close box is refused outright: it returns 0 and holds nothing.
    EXPECT_EQ(WM_MouseDown(WE_LEFT_DOWN, &l), 0);
    EXPECT_EQ(WM_Press().curWin, nullptr);

    WE_MOUSE_REC r = At(cx, cy);
    EXPECT_EQ(WM_MouseDown(WE_RIGHT_DOWN, &r), 1);
    WE_MOUSE_REC away = At(cx + 100, cy);
    WM_MouseUp(WE_RIGHT_UP, &away);
    EXPECT_TRUE(EventsOf("w", WE_CLOSE).empty()) << "released outside: cancelled";
    EXPECT_FALSE(WinClosed(w));

    r = At(cx, cy);
    WM_MouseDown(WE_RIGHT_DOWN, &r);
    // A closeResult of 1 makes the close handler keep the window: WE_CLOSE arrives and the window
    // is closed but not disposed.
    const_cast<WinRec*>(RecOf(w))->closeResult = 1;  // keep the window
    WE_MOUSE_REC up = At(cx, cy);
    WM_MouseUp(WE_RIGHT_UP, &up);
    EXPECT_EQ(EventsOf("w", WE_CLOSE).size(), 1u);
    EXPECT_TRUE(WinClosed(w));
    EXPECT_TRUE(EventsOf("w", WE_DISPOSE).empty());
    MapWindow(w);
    // With closeResult 0 the same release closes and frees w, sending one dispose and leaving the
    // root with no children.
    const_cast<WinRec*>(RecOf(w))->closeResult = 0;  // now close and free
    r = At(cx, cy);
    WM_MouseDown(WE_RIGHT_DOWN, &r);
    up = At(cx, cy);
    WM_MouseUp(WE_RIGHT_UP, &up);
    EXPECT_EQ(EventsOf("w", WE_DISPOSE).size(), 1u);
    EXPECT_EQ(rootWindow->child, nullptr);
}

TEST_F(Tree, TitleDragMovesAndEdgeDragResizesWithinLimits) {
    WINDOW* w = Top("w", 100, 100, 300, 200, 0, 3, "T");
    WE_MOUSE_REC d = At(200, 115);
    ASSERT_EQ(WM_MouseDown(WE_LEFT_DOWN, &d), 1);
    WE_MOUSE_REC m = At(250, 135);
    WM_MouseTrack(WE_LEFT_TRACK, &m);
    WE_MOUSE_REC u = At(260, 145);
    WM_MouseUp(WE_LEFT_UP, &u);
    // Only the final release point counts: 200,115 to 260,145 moves the frame by 60,30, to
    // 160,130.
    EXPECT_EQ(w->frame.x, 160);
    EXPECT_EQ(w->frame.y, 130);

    // Not resizable: the edge only starts a resize for WF_RESIZABLE windows.
    WE_MOUSE_REC e = At(161, 230);
    // 161,230 lies on the left edge of the moved frame. Without WF_RESIZABLE the press there is
    // refused.
    EXPECT_EQ(WM_MouseDown(WE_LEFT_DOWN, &e), 0);
    w->flags |= WF_RESIZABLE;
    e = At(161, 230);
    ASSERT_EQ(WM_MouseDown(WE_LEFT_DOWN, &e), 1);
    WE_MOUSE_REC far = At(161 + 1000, 230);  // left edge dragged far right
    WM_MouseUp(WE_LEFT_UP, &far);
    // Dragging the left edge past the right one stops at the 50-pixel minimum width, and the right
    // edge stays at 460.
    EXPECT_EQ(w->frame.w, 50) << "never narrower than 50";
    EXPECT_EQ(w->frame.x + w->frame.w, 160 + 300);

    WE_MOUSE_REC c = At(160 + 300 - 1 + 0, 130 + 200 - 2);  // bottom-right corner
    ASSERT_EQ(WM_MouseDown(WE_LEFT_DOWN, &c), 1);
    (void)c;
    WE_MOUSE_REC huge = At(5000, 5000);
    WM_MouseUp(WE_LEFT_UP, &huge);
    // The corner drag to 5000,5000 is clamped to the root's 1280 x 1024 interior.
    EXPECT_EQ(w->frame.x + w->frame.w, 1280) << "never beyond the parent's interior";
    EXPECT_EQ(w->frame.y + w->frame.h, 1024);
    EXPECT_GE(EventsOf("w", WE_RESIZE).size(), 2u);
}

// [SECTION] Focus stacks

TEST_F(Tree, KeyboardFocusStackKeepsOrderWhenAnEntryLeaves) {
    WINDOW* w[4];
    const char* names[] = {"k0", "k1", "k2", "k3"};
    for (int i = 0; i < 4; i++) w[i] = Top(names[i], 10 + 20 * i, 10, 10, 10);
    for (WINDOW* x : w) PushKBFocus(x);
    // After four pushes the depth is 3: the current focus is held apart from the stack of earlier
    // ones.
    ASSERT_EQ(WM_KBStackDepth(), 3);
    EXPECT_TRUE(IsKBFocus(w[3]));
    // Taking out a middle entry keeps the order of the rest and leaves the current focus as it is.
    RemoveKBFocus(w[1]);
    ASSERT_EQ(WM_KBStackDepth(), 2);
    EXPECT_EQ(WM_KBStackAt(0), w[0]);
    EXPECT_EQ(WM_KBStackAt(1), w[2]);
    EXPECT_TRUE(IsKBFocus(w[3]));
    PopKBFocus();
    EXPECT_TRUE(IsKBFocus(w[2]));
    EXPECT_EQ(EventsOf("k3", WE_KBFOCUS_OUT).size(), 1u);
    // k2 got focus-in twice: once when it was pushed, and again when the pop gave it back the
    // focus.
    EXPECT_EQ(EventsOf("k2", WE_KBFOCUS_IN).size(), 2u);
    RemoveKBFocus(w[2]);  // the focus itself: the stack below takes over
    EXPECT_TRUE(IsKBFocus(w[0]));
    PopKBFocus();
    // With nothing under the focus, popping reports ERR_WM_KBFOCUS_EMPTY once.
    EXPECT_EQ(Errors(), std::vector<int>{ERR_WM_KBFOCUS_EMPTY});

    ClearErrors();
    WM_ResetFocus();
    std::vector<WINDOW*> many;
    for (int i = 0; i < WM_KB_STACK + 2; i++) many.push_back(MakeRecWindow("many", 0, 0, 5, 5));
    for (WINDOW* x : many) PushKBFocus(x);
    EXPECT_EQ(WM_KBStackDepth(), WM_KB_STACK);
    // Pushes beyond WM_KB_STACK are dropped, and the overflow is reported only once in all.
    EXPECT_EQ(Errors(), std::vector<int>{ERR_WM_KBFOCUS_FULL});
    for (WINDOW* x : many) FreeWindow(x);
    EXPECT_EQ(WM_KBStackDepth(), 0) << "freed windows leave the stack";
    EXPECT_EQ(WM_KBFocus(), nullptr);
}

TEST_F(Tree, EventAndCurrentWindowStacksReportOverflowAndUnderflow) {
    WINDOW* a = Top("a", 0, 0, 10, 10);
    WINDOW* b = Top("b", 20, 0, 10, 10);
    PushEventFocus(a);
    PushEventFocus(b);
    EXPECT_EQ(WM_EventFocus(), b);
    RemoveEventFocus(b);
    EXPECT_EQ(WM_EventFocus(), a);
    PopEventFocus();
    EXPECT_EQ(WM_EventFocus(), nullptr);
    PopEventFocus();
    EXPECT_EQ(Errors(), std::vector<int>{ERR_WM_EVFOCUS_EMPTY});
    ClearErrors();
    std::vector<WINDOW*> many;
    for (int i = 0; i < WM_EF_STACK + 1; i++) many.push_back(MakeRecWindow("many", 0, 0, 5, 5));
    for (WINDOW* x : many) PushEventFocus(x);
    // Going past WM_EF_STACK also reports overflow only once. Freeing the windows empties the
    // stack again.
    EXPECT_EQ(Errors(), std::vector<int>{ERR_WM_EVFOCUS_FULL});
    for (WINDOW* x : many) FreeWindow(x);
    EXPECT_EQ(WM_EventFocusDepth(), 0);
    EXPECT_EQ(WM_EventFocus(), nullptr);

    ClearErrors();
    PushCurWin(a);
    PushCurWin(b);
    EXPECT_EQ(WM_Press().curWin, b);
    EXPECT_EQ(WM_Press().curOut, 1);
    PopCurWin();
    EXPECT_EQ(WM_Press().curWin, a);
    PopCurWin();
    // The second pop empties the stack, so the third one reports ERR_WM_CURWIN_EMPTY and leaves no
    // current window.
    PopCurWin();
    EXPECT_EQ(Errors(), std::vector<int>{ERR_WM_CURWIN_EMPTY});
    EXPECT_EQ(WM_Press().curWin, nullptr);
}

TEST_F(Tree, KeysDuringAModalDialogReachOnlyWindowsInsideItThenTheDialog) {
    WINDOW* outside = Top("outside", 0, 0, 100, 100);
    WINDOW* dlg = Top("dlg", 200, 200, 200, 200);
    WINDOW* field = Sub(dlg, "field", 10, 10, 50, 20);
    MapWindow(dlg);
    PushKBFocus(outside);
    WE_KEY_REC k = {'x', 0, 0};
    PushEventFocus(dlg);
    // With dlg as the event focus, a key aimed at the keyboard focus outside it goes to dlg
    // instead.
    DistributeKBEvent(WE_KEY, &k);
    EXPECT_TRUE(EventsOf("outside", WE_KEY).empty());
    EXPECT_EQ(EventsOf("dlg", WE_KEY).size(), 1u);
    PushKBFocus(field);
    // With takeKeys at 1 the field consumes the key, so it does not climb on to dlg.
    const_cast<WinRec*>(RecOf(field))->takeKeys = 1;
    evLog.clear();
    DistributeKBEvent(WE_KEY, &k);
    EXPECT_EQ(EventsOf("field", WE_KEY).size(), 1u);
    EXPECT_TRUE(EventsOf("dlg", WE_KEY).empty()) << "consumed by the field";
    PopEventFocus();
    // Closing the dialog takes the field out of the keyboard focus.
    CloseWindow(dlg, 1);
    EXPECT_TRUE(IsKBFocus(outside));
}

// [SECTION] Timers

int timerFires = 0;
// The amount added is each timer's stored value, so the running total shows which timers fired on
// each check.
int TimerFunc(int event, WINDOW*, void* data) {
    EXPECT_EQ(event, WE_TIMER);
    TIMER_REC* r = static_cast<TIMER_REC*>(data);
    timerFires += r->userValue;
    return 0;
}
int SelfDeleting(int, WINDOW*, void* data) {
    // The timer deletes itself from inside its own callback, so it fires exactly once.
    DeleteTimer(static_cast<TIMER_REC*>(data)->self);
    timerFires++;
    return 0;
}

TEST_F(Tree, TimersCountTicksRepeatDeleteThemselvesAndDieWithTheirWindow) {
    timerFires = 0;
    WINDOW* w = Top("w", 0, 0, 10, 10);
    TIMER* once = AddTimer(w, TimerFunc, nullptr, 1, 3, TM_DELETE);
    TIMER* rep = AddTimer(nullptr, TimerFunc, nullptr, 100, 2, TM_REPEAT);
    TIMER* stop = AddTimer(nullptr, TimerFunc, nullptr, 10000, 1, TM_STOP);
    AddTimer(nullptr, SelfDeleting, nullptr, 0, 1, TM_REPEAT);
    (void)once;
    CheckTimers();
    // The first check fires the 1-tick timers: stop adds 10000 and the self-deleting one adds 1.
    // The 2-tick repeat adds 100 on the second check, and the 3-tick one-shot adds 1 on the third.
    EXPECT_EQ(timerFires, 10000 + 1);
    CheckTimers();
    EXPECT_EQ(timerFires, 10000 + 1 + 100);
    CheckTimers();
    EXPECT_EQ(timerFires, 10000 + 1 + 100 + 1);
    // The timers left are rep and stop. TM_STOP keeps a timer after it fires but leaves its count
    // at 0 until SetTimer restarts it.
    EXPECT_EQ(TimerCount(), 2) << "the one-shot and the self-deleting timer are gone";
    EXPECT_EQ(stop->count, 0);
    SetTimer(stop, 0, 1);
    CheckTimers();
    // On the fourth check the restarted stop adds 10000, and rep adds 100 again at its second
    // period.
    EXPECT_EQ(timerFires, 10000 + 1 + 100 + 1 + 10000 + 100);

    AddTimer(w, TimerFunc, nullptr, 1, 5, TM_REPEAT);
    DeleteWindow(w, 1);
    // Deleting w also removes the timer attached to it, so the count stays at 2.
    EXPECT_EQ(TimerCount(), 2) << "the freed window's timer went with it";
    UnSetTimer(rep);
    CheckTimers();
    // UnSetTimer stops rep, and the check afterwards leaves its count at 0.
    EXPECT_EQ(rep->count, 0);
}

}  // namespace
