// The 3D view drawn into a real window and read back: display modes, colours and
// light, hit-triangle mode, object and triangle picking, the view volume.
#include <algorithm>
#include <cmath>

#include "base/machine.h"
#include "partfiles/drains.h"
#include "render/drawview.h"
#include "render/overlays.h"
#include "render/viewrec.h"
#include "toolkit/rectlist.h"
#include "render/tests/render_fixture.h"
#include "render/stldraw.h"
#include "toolkit/colors.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Split(uint32_t p) { return {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)}; }

bool Near(uint32_t got, Rgb want, int tol) {
    Rgb g = Split(got);
    return std::abs(g.r - want.r) <= tol && std::abs(g.g - want.g) <= tol &&
           std::abs(g.b - want.b) <= tol;
}

class DrawViewTest : public RenderWindow {
protected:
    // Any pixel within d of (x, y) of the colour.
    bool Around(int x, int y, int d, Rgb want, int tol = 8) {
        gfx_finish();
        for (int j = y - d; j <= y + d; j++)
            for (int i = x - d; i <= x + d; i++)
                if (Near(Pixel(i, j), want, tol)) return true;
        return false;
    }
    uint32_t ModelPixel(float x, float y) {
        int px, py;
        ToPixel(vd->bounds, x, y, &px, &py);
        return Pixel(px, py);
    }
    // Clicks (moves the valuators to) the window pixel of a model point.
    void PointAt(float x, float y) {
        int px, py;
        ToPixel(vd->bounds, x, y, &px, &py);
        gfx_postmotion(px, py);
    }
};

const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kWhite{255, 255, 255};

// One 10-unit cube seen from above, drawn in each display mode: the colour inside the
// top face (away from its diagonal), on its right edge, and well outside.
TEST_F(DrawViewTest, DisplayModesColourTheCubeAndLeaveTheBackground) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool hilite;
        Rgb inside, edge;
    } cases[] = {
        {"outline", DF_VECTORS, false, kBlack, kRed},
        {"outline current", DF_VECTORS, true, kBlack, kWhite},
        {"flat", DF_LIGHTING | DF_BACKFACE, false, kRed, kRed},
        {"flat current", DF_LIGHTING | DF_BACKFACE, true, kWhite, kWhite},
        {"dragged: boxes only", DF_LIGHTING | DF_EXTENTS, false, kBlack, kRed},
        {"no mode", 0, false, kBlack, kBlack},
    };
    STL_OBJ* cube = NewBox(0, 0, 0, 10, 10, 10, 0);
    Add(cube);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        vd->displayFlags = c.flags;
        if (c.hilite) HiliteObject(&cube->head); else UnhiliteObject(&cube->head);
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
        EXPECT_TRUE(Near(ModelPixel(7, 3), c.inside, 40)) << std::hex << ModelPixel(7, 3);
        int ex, ey;
        ToPixel(vd->bounds, 10, 5, &ex, &ey);
        EXPECT_TRUE(Around(ex, ey, 2, c.edge, 40));
        ToPixel(vd->bounds, 11, 0, &ex, &ey);  // the x axis beyond the cube, unlit
        EXPECT_TRUE(Around(ex, ey, 2, {0, 255, 255}, 8));
        EXPECT_EQ(ModelPixel(-2, 12), 0u);
        EXPECT_EQ(Pixel(2, 2), 0u);
        EXPECT_EQ(gfx_getzbuffer(), 0);
        EXPECT_EQ(gfx_getmmode(), GFX_MSINGLE);
    }
}

// Flat shading of the top face (normal towards the viewer) under the view's light.
TEST_F(DrawViewTest, LightAmbientAndIntensityShadeTheFaces) {
    struct Case {
        float lightZ, ambient, intensity;
        Rgb want;
    } cases[] = {
        {1, 0.0f, 0.0f, {255, 0, 0}},      // lit head-on in the object's colour
        {1, 0.0f, 1.0f, {255, 255, 255}},  // intensity 1: white light
        {-1, 0.0f, 0.0f, {0, 0, 0}},       // lit from behind, no ambient: black
        {-1, 0.5f, 0.0f, {128, 0, 0}},     // ambient share of the colour
    };
    Add(NewBox(0, 0, 0, 10, 10, 10, 0));
    vd->displayFlags = DF_LIGHTING;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lightZ << " " << c.ambient << " " << c.intensity);
        Clear();
        vd->lightPosition[0] = vd->lightPosition[1] = 0.0f;
        vd->lightPosition[2] = c.lightZ;
        vd->lightAmbient = c.ambient;
        vd->lightIntensity = c.intensity;
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
        EXPECT_TRUE(Near(ModelPixel(7, 3), c.want, 6)) << std::hex << ModelPixel(7, 3);
    }
}

// What is drawn over the objects comes from the document's state alone: no dialog is
// open and nothing was installed. A cube in outlines (its inside stays black) under
// each state, probed at a model point.
TEST_F(DrawViewTest, OverlaysAreDrawnFromTheDocumentsStateAlone) {
    STL_OBJ* cube = NewBox(0, 0, 0, 10, 10, 10, 1);
    append_drain(&cube->drains, new_drain(5, 5, 10, 0, 0, 1, 2.0f));
    Add(cube);
    vd->displayFlags = DF_VECTORS;
    const Rgb text = Split(SYSCLR[7]), vent = Split(EnvOverrideColor(int(VENT_COLOR)));
    // The solid plane has a colour of its own: neither the current object's highlight
    // nor the dialog text (white both, by default).
    const Rgb plane{SectionPlaneColor.r, SectionPlaneColor.g, SectionPlaneColor.b};
    for (Rgb other : {text, Rgb{gbl_HiliteColor.r, gbl_HiliteColor.g, gbl_HiliteColor.b}})
        EXPECT_FALSE(Near(uint32_t(plane.r | plane.g << 8 | plane.b << 16), other, 40));
    struct Case {
        const char* what;
        DOC_SECTION section;  // shown, solid, axis, lines, level
        int8_t openings;
        float x, y;
        const Rgb* want;  // null: black
    } cases[] = {
        {"nothing shown", {}, 0, 7, 3, nullptr},
        {"solid plane inside the part", {1, 1, 'z', 10, 5.0f}, 0, 7, 3, &plane},
        {"solid plane beyond the part", {1, 1, 'z', 10, 5.0f}, 0, -0.25f, 5, &plane},
        {"grid plane between its lines", {1, 0, 'z', 10, 5.0f}, 0, 7, 3, nullptr},
        {"grid plane on a line", {1, 0, 'z', 10, 5.0f}, 0, 6.5f, 3, &text},
        {"plane not shown", {0, 1, 'z', 10, 5.0f}, 0, 7, 3, nullptr},
        {"openings shown", {}, 1, 5, 5, &vent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vd->section = c.section;
        vd->drainView = DOC_DRAIN_VIEW{c.openings, 0, 0};
        Clear();
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
        int px, py;
        ToPixel(vd->bounds, c.x, c.y, &px, &py);
        if (c.want) EXPECT_TRUE(Around(px, py, 1, *c.want)) << std::hex << Pixel(px, py);
        else EXPECT_EQ(Pixel(px, py), 0u);
    }
}

TEST_F(DrawViewTest, EmptyViewDrawsNothingNotEvenTheVat) {
    viewConfig.vatDisplay = 1;
    vd->displayFlags = DF_VECTORS;
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
    std::vector<uint32_t> px(kWin * kWin);
    gfx_finish();
    ASSERT_EQ(gfx_lrectread(0, 0, kWin - 1, kWin - 1, px.data()), long(px.size()));
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0; }));
}

TEST_F(DrawViewTest, ClipRectangleLimitsTheDrawing) {
    Add(NewBox(0, 0, 0, 10, 10, 10, 0));
    vd->displayFlags = DF_LIGHTING;
    int cx, cy;
    ToPixel(vd->bounds, 5, 5, &cx, &cy);
    RECT_LIST clip{int16_t(cx), 0, int16_t(kWin - 1 - cx), int16_t(kWin - 1), nullptr, nullptr};
    DrawView(nullptr, vd, &clip, VIEW_DRAW_DISPLAY);
    EXPECT_TRUE(Near(ModelPixel(7, 3), kRed, 40));   // right of the clip's left edge
    EXPECT_EQ(ModelPixel(3, 7), 0u);                  // left of it
}

// A picked triangle is drawn alone once: other objects are skipped for the whole
// draw, and the mode ends with it.
TEST_F(DrawViewTest, HitTriangleIsShownAloneOnce) {
    STL_OBJ* a = NewBox(0, 0, 0, 10, 10, 10, 0);
    STL_OBJ* b = NewBox(20, 0, 0, 30, 10, 10, 1);
    Add(a);
    Add(b);
    vd->displayFlags = DF_VECTORS | DF_HIT_TRIANGLE;
    vd->hitObject = &a->head;
    vd->hitTriangle = 0;
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
    EXPECT_FALSE(vd->displayFlags & DF_HIT_TRIANGLE);
    EXPECT_EQ(vd->hitObject, nullptr);
    int ex, ey;
    ToPixel(vd->bounds, 10, 5, &ex, &ey);  // hypotenuse-free edge of triangle 0
    EXPECT_TRUE(Around(ex, ey, 2, kRed, 40));
    ToPixel(vd->bounds, 30, 5, &ex, &ey);  // the other object is not drawn
    EXPECT_FALSE(Around(ex, ey, 3, {0, 255, 0}, 60));
    ToPixel(vd->bounds, 0, 7, &ex, &ey);   // nor the first object's other triangles
    EXPECT_FALSE(Around(ex, ey, 1, kRed, 60));
}

TEST_F(DrawViewTest, SelectedTriangleIsOutlinedInHighlightOverFlatFaces) {
    STL_OBJ* cube = NewBox(0, 0, 0, 10, 10, 10, 0);
    cube->marks[0] = MARK_SELECTED;
    cube->selectedCount = 1;
    Add(cube);
    vd->displayFlags = DF_LIGHTING;
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
    int dx, dy;
    ToPixel(vd->bounds, 6, 6, &dx, &dy);  // on the diagonal edge of triangle 0
    EXPECT_TRUE(Around(dx, dy, 1, kWhite, 30));
    EXPECT_TRUE(Near(ModelPixel(7, 3), kRed, 40));  // still filled
}

// Removed and blanked triangles are not filled: the far face shows through, lit only
// by the ambient share; a selected triangle is still filled.
TEST_F(DrawViewTest, FlatFacesLeaveOutRemovedAndBlankedTriangles) {
    struct Case {
        uint8_t mark;
        Rgb want;
    } cases[] = {{0, kRed}, {MARK_REMOVED, {128, 0, 0}}, {MARK_BLANKED, {128, 0, 0}},
                 {MARK_SELECTED, kRed}, {MARK_INVERTED, kRed}};
    STL_OBJ* cube = NewBox(0, 0, 0, 10, 10, 10, 0);
    Add(cube);
    vd->displayFlags = DF_LIGHTING;
    vd->lightPosition[0] = vd->lightPosition[1] = 0.0f;
    vd->lightPosition[2] = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mark));
        Clear();
        cube->marks[0] = c.mark;
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
        EXPECT_TRUE(Near(ModelPixel(7, 3), c.want, 6)) << std::hex << ModelPixel(7, 3);
    }
}

// Outlines with DF_STEP and triangleStep 3: triangles 0 and 3 of six separate ones are
// drawn, each skipped only by its own mark; a selected one is outlined in the highlight
// colour whatever the step.
TEST_F(DrawViewTest, OutlineStepDrawsEveryNthTriangle) {
    STL_OBJ* o = NewSTLObj();
    for (int i = 0; i < 6; i++) {
        float x = 2.0f * i;
        o->vertices.insert(o->vertices.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        o->normals.push_back({0, 0, 1});
        o->marks.push_back(0);
    }
    o->marks[4] = MARK_SELECTED;
    o->selectedCount = 1;
    FinishObject(o, 0);
    Add(o);
    vd->displayFlags = DF_VECTORS | DF_STEP;
    vd->triangleStep = 3;
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
    const Rgb want[6] = {kRed, kBlack, kBlack, kRed, kWhite, kBlack};
    for (int i = 0; i < 6; i++) {
        int px, py;
        ToPixel(vd->bounds, 2.0f * i + 0.5f, 0.5f, &px, &py);  // middle of the long edge
        if (want[i].r || want[i].g)
            EXPECT_TRUE(Around(px, py, 2, want[i], 8)) << i;
        else
            EXPECT_FALSE(Around(px, py, 2, kRed, 60)) << i;
    }
}

// [SECTION] Picking
TEST_F(DrawViewTest, ObjectPickNamesTheObjectUnderThePointer) {
    Add(NewBox(0, 0, 0, 10, 10, 10, 0));
    Add(NewBox(20, 0, 0, 30, 10, 10, 1));
    Add(NewBox(5, 2, 0, 25, 8, 5, 2));  // overlaps both, listed last
    struct Case {
        float x, y;
        int first;  // name of the first hit record, -1 = no hit
    } cases[] = {{25, 9, 1}, {3, 9, 0}, {15, 5, 2}, {15, 12, -1}, {7, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        PointAt(c.x, c.y);
        short buf[2000] = {};
        gfx_initnames();
        gfx_pick(buf, 2000);
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_OBJECT);
        long hits = gfx_endpick(buf);
        if (c.first < 0) {
            EXPECT_EQ(hits, 0);
        } else {
            ASSERT_GT(hits, 0);
            EXPECT_EQ(buf[0], 1);
            EXPECT_EQ(buf[1], c.first);
        }
    }
}

TEST_F(DrawViewTest, TrianglePickTogglesTheNearestTriangle) {
    STL_OBJ* cube = NewBox(0, 0, 0, 10, 10, 10, 0);
    Add(cube);
    PointAt(7, 3);
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
    EXPECT_EQ(cube->marks[0], MARK_SELECTED);  // the top face's triangle, not the bottom's
    EXPECT_EQ(cube->selectedCount, 1);
    EXPECT_EQ(cube->lastPicked, 0);
    EXPECT_EQ(vd->hitObject, &cube->head);
    EXPECT_EQ(vd->hitTriangle, 0);
    EXPECT_TRUE(vd->displayFlags & DF_HIT_TRIANGLE);

    vd->displayFlags &= ~uint32_t(DF_HIT_TRIANGLE);
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);  // again: deselected
    EXPECT_EQ(cube->marks[0], 0);
    EXPECT_EQ(cube->selectedCount, 0);

    cube->marks[0] = MARK_REMOVED;  // removed: the face below is taken instead
    vd->displayFlags &= ~uint32_t(DF_HIT_TRIANGLE);
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
    EXPECT_EQ(vd->hitTriangle, 2);
    EXPECT_EQ(cube->marks[2], MARK_SELECTED);
    EXPECT_EQ(cube->marks[0], MARK_REMOVED);

    PointAt(-3, 12);  // nothing under the pointer: nothing changes
    vd->displayFlags &= ~uint32_t(DF_HIT_TRIANGLE);
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
    EXPECT_FALSE(vd->displayFlags & DF_HIT_TRIANGLE);
    EXPECT_EQ(cube->selectedCount, 1);
}

// The nearest vertex decides across objects: a taller box listed second wins.
TEST_F(DrawViewTest, TrianglePickPrefersTheNearerObject) {
    STL_OBJ* low = NewBox(0, 0, 0, 10, 10, 10, 0);
    STL_OBJ* tall = NewBox(5, 1, 0, 9, 5, 20, 1);
    Add(low);
    Add(tall);
    PointAt(8, 2);
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
    EXPECT_EQ(vd->hitObject, &tall->head);
    EXPECT_EQ(tall->selectedCount, 1);
    EXPECT_EQ(low->selectedCount, 0);
}

// 2300 triangles are picked in batches of 1000, 1000 and 300 whose names restart at
// 0: the hit in the third batch must come back as its own index.
TEST_F(DrawViewTest, TrianglePickMapsBatchNamesBackToTriangles) {
    STL_OBJ* o = NewSTLObj();
    const int target = 2150;
    for (int i = 0; i < 2300; i++) {
        float z = i == target ? 5.0f : 0.0f;
        float s = i == target ? 10.0f : 0.1f;  // the others are specks in a corner
        o->vertices.push_back({0, 0, z});
        o->vertices.push_back({s, 0, z});
        o->vertices.push_back({s, s, z});
        o->normals.push_back({0, 0, 1});
        o->marks.push_back(0);
    }
    o->vertices.push_back({0, 10, 0});  // one more to span the y range
    o->vertices.push_back({0.1f, 10, 0});
    o->vertices.push_back({0, 9.9f, 0});
    o->normals.push_back({0, 0, 1});
    o->marks.push_back(0);
    FinishObject(o, 0);
    Add(o);
    PointAt(7, 3);
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
    EXPECT_EQ(vd->hitTriangle, target);
    EXPECT_EQ(o->marks[target], MARK_SELECTED);
    EXPECT_EQ(o->selectedCount, 1);
}

// [SECTION] View volume
TEST_F(DrawViewTest, OrthographicVolumeOfATenUnitScene) {
    vd->bounds = EXTENTS{0, 10, 0, 10, 0, 10};
    vd->projection = 1;
    gfx_mmode(GFX_MSINGLE);
    gfx_pushmatrix();
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    gfx_loadmatrix(id);
    SetupViewVolume(vd, VIEW_DRAW_PICK_OBJECT);
    float m[4][4];
    gfx_getmatrix(m);
    gfx_popmatrix();
    EXPECT_FLOAT_EQ(vd->farPlane, 165.0f);
    EXPECT_NEAR(m[0][0], 1.0f / 8.25f, 1e-6f);  // half = 11 x 0.75
    EXPECT_NEAR(m[1][1], 1.0f / 8.25f, 1e-6f);
    EXPECT_NEAR(m[2][2], -2.0f / 128000.0f, 1e-9f);  // depth +-64000
    EXPECT_NEAR(m[3][2], -8.35f * -2.0f / 128000.0f, 1e-8f);  // eye moved back by near + half
}

}  // namespace
