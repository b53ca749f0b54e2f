// The view window's event function in a real toolkit window: drags rotate, pan and
// zoom with bounding boxes shown meanwhile; the right button picks objects and
// triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "formats/tests/icosphere.h"
#include "render/coarse.h"
#include "render/drawview.h"
#include "render/viewrec.h"
#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "render/tests/render_fixture.h"
#include "render/trackball.h"
#include "shell/viewdata.h"
#include "shell/viewevents.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

namespace {

class ViewEvents : public testing::Test {
protected:
    // One program window for the suite; a fresh view window per test.
    static void SetUpTestSuite() {
        InitPosition(0, 0, 600, 600);
        opened = InitWinMan(WF_NOTITLE, "view test") == 0;
    }
    static void TearDownTestSuite() {
        if (opened) WM_Shutdown();
        opened = false;
    }
    void SetUp() override {
        ASSERT_TRUE(opened) << "no display: these tests need an X server";
        vd = NewViewData();
        ASSERT_NE(vd, nullptr);
        win = MakeWindow(20, 20, 400, 400, WF_NOTITLE, nullptr, 3, EF_View, vd);
        ASSERT_NE(win, nullptr);
        vd->window = win;
        vd->aspect = float(win->inner.w) / float(win->inner.h);
        vd->lightPosition[0] = vd->lightPosition[1] = vd->lightPosition[2] = 0.5f;
        AddWindow(win);
        MapWindow(win);
        vd->dragDoubleBuffer = 0;
        vd->dragExtents = 0;
        vd->dragParts = 0;  // boxes while dragging; the parts' own test sets it
        ResetViewDrag();
        cube = NewBox(0, 0, 0, 10, 10, 10, 0);
        ASSERT_EQ(AddViewObject(vd, &cube->head), 0);
        vd->displayFlags = DF_LIGHTING;
        DrawWindow(win, 1, win->visRects);
    }
    void TearDown() override {
        if (win) DeleteWindow(win, 1);  // disposes of the view and its scene record
    }

    void Send(int event, int x, int y, uint16_t mods = 0) {
        WE_MOUSE_REC m{int16_t(x), int16_t(y), mods, WP_CONTENT};
        gfx_postmotion(win->inner.x + x, win->inner.y + y);
        EF_View(event, win, &m);
    }
    // Interior pixel of a model point, top view of the cube's scene.
    void ModelToInterior(float x, float y, int* ix, int* iy) {
        float half = 10 * 1.1f * 0.75f;
        *ix = int((x - 5 + half) / (2 * half) * (win->inner.w + 1));
        *iy = int((5 - y + half) / (2 * half) * (win->inner.h + 1));
    }
    uint32_t InteriorPixel(int x, int y) {
        gfx_finish();
        uint32_t p = 0;
        gfx_lrectread(win->inner.x + x, win->inner.y + y, win->inner.x + x, win->inner.y + y, &p);
        return p & 0xFFFFFF;
    }

    static inline bool opened = false;
    VIEW_DATA* vd = nullptr;
    WINDOW* win = nullptr;
    STL_OBJ* cube = nullptr;
};

TEST_F(ViewEvents, ClickWithoutMotionChangesNothingAndExtentsBoxDecidesAfterwards) {
    for (int box : {0, 1}) {
        vd->dragExtents = int8_t(box);
        vd->displayFlags = DF_LIGHTING;
        Send(WE_LEFT_DOWN, 100, 100);
        EXPECT_TRUE(vd->displayFlags & DF_EXTENTS);
        EXPECT_EQ(WM_AnimateWindow(), win);
        Send(WE_LEFT_TRACK, 100, 100);
        Send(WE_LEFT_UP, 100, 100);
        EXPECT_EQ(vd->rotationQuat[3], 1.0f);
        EXPECT_EQ(bool(vd->displayFlags & DF_EXTENTS), bool(box));
        EXPECT_EQ(WM_AnimateWindow(), nullptr);
        EXPECT_EQ(viewDrag.lastX, -1);
        EXPECT_EQ(viewDrag.rotateflag, 0);
    }
}

// A bar laid across the top of the view (the menu bar) hides no part of the scene: in
// the top view the Y axis's letter, the highest thing drawn, lies below the bar; a
// right click still picks the cube where it is now drawn.
TEST_F(ViewEvents, MenuBarOverTheViewHidesNeitherAxisNorLetter) {
    const uint32_t yColour = SYSCLR[3] & 0xFFFFFF;
    // Interior rows where the y axis's colour is wider than its line: the letter's
    // strokes. The whole window is drawn, background, scene and children.
    auto letterRows = [&]() {
        DrawWindow(win, 1, win->visRects);
        gfx_finish();
        const int w = win->inner.w + 1, h = win->inner.h + 1;
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        gfx_lrectread(win->inner.x, win->inner.y, win->inner.x + w - 1, win->inner.y + h - 1, px.data());
        std::vector<int> rows;
        for (int y = 0; y < h; y++) {
            int n = 0;
            for (int x = 0; x < w; x++) n += (px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) == yColour;
            if (n >= 5) rows.push_back(y);
        }
        return rows;
    };
    const std::vector<int> bare = letterRows();
    ASSERT_FALSE(bare.empty()) << "the Y letter is drawn";

    // A bar across the top, as the view's menu bar lies: over the letter's place.
    WINDOW* bar = MakeWindow(0, 0, win->inner.w + 1, 30, WF_NOTITLE, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(AddSubWindow(win, bar), 0);
    MapWindow(bar);
    const int barBottom = bar->frame.y + bar->frame.h - win->inner.y;
    ASSERT_LT(bare.front(), barBottom) << "the letter would lie under the bar";
    const std::vector<int> rows = letterRows();
    ASSERT_FALSE(rows.empty()) << "the Y letter is visible";
    EXPECT_GT(rows.front(), barBottom) << "the Y letter lies below the bar";

    // Picking follows the picture: just above the cube's drawn top edge is empty space,
    // just below it the cube.
    int ix, iy;
    ModelToInterior(5, 5, &ix, &iy);  // the centre column stays
    int top = -1;
    for (int y = barBottom + 1; y < win->inner.h && top < 0; y++)
        if (InteriorPixel(ix, y) != 0) top = y;
    ASSERT_GT(top, barBottom + 6);
    Send(WE_RIGHT_DOWN, ix, top + 6);
    EXPECT_EQ(vd->current, &cube->head);
    Send(WE_RIGHT_DOWN, ix, top - 6);
    EXPECT_EQ(vd->current, nullptr);
}

TEST_F(ViewEvents, LeftDragRotatesAndShowsOnlyBoxesMeanwhile) {
    int ix, iy;
    ModelToInterior(7, 3, &ix, &iy);
    EXPECT_NE(InteriorPixel(ix, iy), 0u);  // flat face before the drag
    const int cx = win->inner.w / 2, cy = win->inner.h / 2;  // the window's centre
    Send(WE_LEFT_DOWN, cx, cy);
    Send(WE_LEFT_TRACK, cx + 3, cy);  // a few pixels: the box outline barely moves
    const float* q = vd->rotationQuat;
    EXPECT_NEAR(q[0], 0.0f, 1e-6f);  // horizontal drag: about the window's y axis
    EXPECT_NEAR(q[2], 0.0f, 1e-6f);
    EXPECT_GT(std::fabs(q[1]), 0.0f);
    float m[4][4];
    build_rotmatrix(m, vd->rotationQuat);
    EXPECT_EQ(memcmp(m, vd->rotationMatrix, sizeof m), 0);
    EXPECT_EQ(InteriorPixel(ix, iy), 0u);  // inside the box: empty while dragging
    Send(WE_LEFT_UP, cx + 3, cy);
    EXPECT_NE(InteriorPixel(ix, iy), 0u);  // full drawing again
}

TEST_F(ViewEvents, DragWithPartsDrawsThemCoarseThenTheFullPictureOnRelease) {
    // A sphere big enough for coarse levels, round the cube, drawn flat.
    STL_OBJ* ball = NewSTLObj();
    for (const VERTEX& p : Icosphere(7, 7.0)) ball->vertices.push_back(VERTEX{p.x + 5, p.y + 5, p.z + 5});
    ball->normals.resize(ball->vertices.size() / 3, NORMAL{0, 0, 1});
    ball->marks.resize(ball->vertices.size() / 3, 0);
    FinishObject(ball, 3);
    ASSERT_EQ(AddViewObject(vd, &ball->head), 0);
    ASSERT_GE(ball->triangleCount(), 300000);
    vd->dragParts = 1;
    ASSERT_GT(WaitSTLCoarse(ball, 1, nullptr), 1);
    auto interior = [&] {
        gfx_finish();
        std::vector<uint32_t> px(size_t(win->inner.w + 1) * size_t(win->inner.h + 1));
        gfx_lrectread(win->inner.x, win->inner.y, win->inner.x + win->inner.w, win->inner.y + win->inner.h,
                      px.data());
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    };
    const int cx = win->inner.w / 2, cy = win->inner.h / 2;
    for (uint32_t mode : {uint32_t(DF_LIGHTING), uint32_t(DF_VECTORS)}) {
        SCOPED_TRACE(mode);
        vd->displayFlags = mode;
        Send(WE_LEFT_DOWN, cx, cy);
        EXPECT_TRUE(vd->displayFlags & DF_MOVING);
        EXPECT_FALSE(vd->displayFlags & DF_EXTENTS);
        for (int step = 1; step <= 3; step++) {
            Send(WE_LEFT_TRACK, cx + 15 * step, cy + 4 * step);
            EXPECT_GT(MovingLevel(), 0) << "a coarse level for a part this big";
            // The part, not its box (whose middle is empty).
            // Outlines leave gaps between their lines, so a small patch is looked at.
            int parts = 0;
            for (int dy = -3; dy <= 3; dy++)
                for (int dx = -3; dx <= 3; dx++) parts += InteriorPixel(cx + dx, cy + dy) != 0;
            EXPECT_GT(parts, 0) << "step " << step;
        }
        // Motion already waiting in the queue: the step turns the view but draws nothing
        // (the frame would be stale); the next step draws.
        const std::vector<uint32_t> shown = interior();
        const float turned = vd->rotationQuat[3];
        gfx_qreset();  // nothing else ahead of the motion
        gfx_qdevice(GFX_MOUSEX);
        Send(WE_LEFT_TRACK, cx + 60, cy + 12);  // its motion is queued as it is handled
        EXPECT_NE(vd->rotationQuat[3], turned);
        EXPECT_TRUE(interior() == shown) << "no frame for a position already passed";
        gfx_qreset();
        gfx_unqdevice(GFX_MOUSEX);
        Send(WE_LEFT_TRACK, cx + 100, cy + 40);  // further on (not back where it was shown)
        EXPECT_FALSE(interior() == shown);
        Send(WE_LEFT_UP, cx + 100, cy + 40);
        EXPECT_FALSE(vd->displayFlags & (DF_MOVING | DF_EXTENTS));
        const std::vector<uint32_t> released = interior();
        DrawWindow(win, 1, win->visRects);
        EXPECT_TRUE(released == interior()) << "the picture on release is the still one";
    }
}

TEST_F(ViewEvents, MiddleButtonDuringRotationZoomsUntilReleased) {
    Send(WE_LEFT_DOWN, 200, 200);
    Send(WE_MIDDLE_DOWN, 200, 200);
    EXPECT_EQ(viewDrag.zoomflag, 1);
    const float q3 = vd->rotationQuat[3];
    Send(WE_MIDDLE_TRACK, 190, 190);  // up and left: zoom in
    EXPECT_GT(vd->viewTransform.scale[0], 1.0f);
    EXPECT_EQ(vd->viewTransform.scale[1], vd->viewTransform.scale[0]);
    EXPECT_EQ(vd->rotationQuat[3], q3);  // no rotation while zooming
    Send(WE_MIDDLE_UP, 190, 190);
    EXPECT_EQ(viewDrag.zoomflag, 0);
    EXPECT_EQ(viewDrag.rotateflag, 1);
    EXPECT_TRUE(vd->displayFlags & DF_EXTENTS);  // still dragging
    Send(WE_LEFT_TRACK, 150, 190);
    EXPECT_NE(vd->rotationQuat[3], q3);  // rotating again
    Send(WE_LEFT_UP, 150, 190);
    EXPECT_FALSE(vd->displayFlags & DF_EXTENTS);
}

TEST_F(ViewEvents, ZoomingFarOutStopsAtOneHundredth) {
    Send(WE_MIDDLE_DOWN, 10, 10);
    Send(WE_LEFT_DOWN, 10, 10);
    Send(WE_LEFT_TRACK, 390, 390);
    EXPECT_FLOAT_EQ(vd->viewTransform.scale[0], 0.01f);
    EXPECT_FLOAT_EQ(vd->viewTransform.scale[2], 0.01f);
    Send(WE_LEFT_UP, 390, 390);
    Send(WE_MIDDLE_UP, 390, 390);
    EXPECT_EQ(viewDrag.translateflag, 0);
    EXPECT_EQ(WM_AnimateWindow(), nullptr);
}

TEST_F(ViewEvents, MiddleDragPansByTheSceneWidthPerWindow) {
    const int W = win->inner.w, H = win->inner.h;
    Send(WE_MIDDLE_DOWN, 100, 100);
    Send(WE_MIDDLE_TRACK, 100 + W / 2, 100 + H / 4);
    Send(WE_MIDDLE_UP, 100 + W / 2, 100 + H / 4);
    EXPECT_NEAR(vd->viewTransform.translation[0], float(W / 2) / W * 10, 1e-4f);
    EXPECT_NEAR(vd->viewTransform.translation[1], -float(H / 4) / H * 10, 1e-4f);
    EXPECT_EQ(vd->viewTransform.translation[2], 0.0f);
}

TEST_F(ViewEvents, RightClickSelectsAndClearsTheObject) {
    int ix, iy;
    ModelToInterior(5, 5, &ix, &iy);
    Send(WE_RIGHT_DOWN, ix, iy);
    EXPECT_EQ(vd->current, &cube->head);
    EXPECT_TRUE(cube->head.flags & OBJF_HILITE);
    ModelToInterior(7, 3, &ix, &iy);
    EXPECT_EQ(InteriorPixel(ix, iy) & 0xFFFF00, 0xFFFF00u);  // redrawn in the highlight
    Send(WE_RIGHT_DOWN, 5, 5);  // empty space
    EXPECT_EQ(vd->current, nullptr);
    EXPECT_FALSE(cube->head.flags & OBJF_HILITE);
    EXPECT_EQ(InteriorPixel(ix, iy) & 0xFFFF00, 0u);  // red again
}

TEST_F(ViewEvents, ControlRightClickPicksATriangleAndShowsIt) {
    int ix, iy;
    ModelToInterior(7, 3, &ix, &iy);
    Send(WE_RIGHT_DOWN, ix, iy, KM_CONTROL);
    EXPECT_EQ(cube->marks[0], MARK_SELECTED);
    EXPECT_EQ(vd->hitTriangle, 0);
    // The partial update has drawn the hit triangle, which ends hit-triangle mode.
    EXPECT_FALSE(vd->displayFlags & DF_HIT_TRIANGLE);
    EXPECT_EQ(vd->current, nullptr);
    Send(WE_RIGHT_DOWN, ix, iy, KM_CONTROL);
    EXPECT_EQ(cube->marks[0], 0);
    EXPECT_EQ(cube->selectedCount, 0);
}

TEST_F(ViewEvents, ShiftRightClickEntersHoleDisplay) {
    int ix, iy;
    ModelToInterior(7, 3, &ix, &iy);
    Send(WE_RIGHT_DOWN, ix, iy, KM_SHIFT);
    // No vent dialog: the hole display is drawn (nothing) and left at once.
    EXPECT_FALSE(vd->displayFlags & DF_HOLES_ONLY);
    EXPECT_EQ(cube->selectedCount, 0);
}

}  // namespace

// Wheel notches posted into the graphics layer's queue travel through the toolkit's
// input translation and routing to the view: up zooms in, down out, by a constant
// factor, never down to nothing; outside the view and during a drag they do nothing.
TEST_F(ViewEvents, WheelNotchesZoomByAConstantFactor) {
    auto pump = [] {
        for (int i = 0; i < 1000 && gfx_qtest(); i++) GetEvents(2);
    };
    const int cx = win->inner.x + win->inner.w / 2, cy = win->inner.y + win->inner.h / 2;
    int ix, iy;
    ModelToInterior(-1, 5, &ix, &iy);  // just left of the cube: background before zooming
    EXPECT_EQ(InteriorPixel(ix, iy), 0u);

    gfx_postwheel(1, cx, cy);
    pump();
    EXPECT_FLOAT_EQ(vd->viewTransform.scale[0], 1.25f);
    EXPECT_FLOAT_EQ(vd->viewTransform.scale[2], 1.25f);
    EXPECT_NE(InteriorPixel(ix, iy), 0u);  // the cube now covers it

    gfx_postwheel(-3, cx, cy);
    pump();
    EXPECT_FLOAT_EQ(vd->viewTransform.scale[0], 1.25f / 1.25f / 1.25f / 1.25f);

    // Not in the view window: no zoom.
    gfx_postwheel(1, win->frame.x + win->frame.w + 50, cy);
    pump();
    EXPECT_FLOAT_EQ(vd->viewTransform.scale[0], 0.64f);

    // Many notches down in one go stay above zero.
    gfx_postwheel(-1000, cx, cy);
    pump();
    EXPECT_FLOAT_EQ(vd->viewTransform.scale[0], 0.01f);

    // During a drag the wheel is left alone.
    vd->viewTransform.scale[0] = vd->viewTransform.scale[1] = vd->viewTransform.scale[2] = 1.0f;
    Send(WE_LEFT_DOWN, 100, 100);
    WE_WHEEL_REC w{100, 100, 0, 1};
    EXPECT_EQ(EF_View(WE_WHEEL, win, &w), 1);
    EXPECT_EQ(vd->viewTransform.scale[0], 1.0f);
    Send(WE_LEFT_UP, 100, 100);
}

// Pointer events as the X server sends them while other programs' windows come and
// go: crossings and grabbed motion with points far outside the window, releases whose
// press went elsewhere, presses whose release never comes, focus changes in between.
// Posted through the layer in a fixed pseudo-random order; the view must come out
// idle and whole.
TEST_F(ViewEvents, PointerEventsFromOutsideTheWindowLeaveTheViewWhole) {
    const int buttons[] = {GFX_LEFTMOUSE, GFX_MIDDLEMOUSE, GFX_RIGHTMOUSE};
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    auto point = [&](int* x, int* y) {
        switch (next(4)) {
        case 0: *x = win->inner.x + next(win->inner.w); *y = win->inner.y + next(win->inner.h); break;
        case 1: *x = -next(40000); *y = -next(40000); break;
        case 2: *x = 600 + next(40000); *y = 600 + next(40000); break;
        default: *x = next(1280) - 100; *y = next(1024) - 100; break;
        }
    };
    for (int i = 0; i < 3000; i++) {
        int x, y;
        point(&x, &y);
        switch (next(7)) {
        case 0: case 1: gfx_postmotion(x, y); break;
        case 2: case 3: gfx_postmouse(buttons[next(3)], 1, x, y); break;
        case 4: gfx_postmouse(buttons[next(3)], 0, x, y); break;
        case 5: gfx_qenter(GFX_INPUTCHANGE, next(2)); break;
        default: gfx_postwheel(next(2) ? 1 : -1, x, y); break;
        }
        for (int k = 0; k < 50 && gfx_qtest(); k++) GetEvents(2);
    }
    for (int b : buttons) gfx_postmouse(b, 0, 0, 0);
    for (int k = 0; k < 50 && gfx_qtest(); k++) GetEvents(2);
    EXPECT_EQ(viewDrag.rotateflag, 0);
    EXPECT_EQ(viewDrag.translateflag, 0);
    EXPECT_EQ(WM_AnimateWindow(), nullptr);
    EXPECT_GT(vd->viewTransform.scale[0], 0.0f);
    EXPECT_TRUE(std::isfinite(vd->rotationQuat[0]) && std::isfinite(vd->rotationQuat[3]));
}
