// Sliced objects drawn into a real window and read back from the side: layers stacked
// in z in their block colours, the visible range, the block classes and the shown
// block, layer picking, and the SLC sample's contours.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "formats/slc.h"
#include "formats/sliced.h"
#include "render/drawview.h"
#include "render/layerdraw.h"
#include "render/tests/render_fixture.h"
#include "render/trackball.h"
#include "render/viewcolor.h"

namespace {

enum { kGreen = 1, kGold = 2, kTan = 8, kCoral = 10 };

// Square outline of four segments from (100, 100) to (300, 300) at one layer.
void AddSquare(SLI_OBJ* o, uint16_t code, uint16_t layer) {
    SLI_ENTRY e{};
    e.type = code;
    e.layer = layer;
    e.data = {100, 100, 300, 100, 300, 100, 300, 300, 300, 300, 100, 300, 100, 300, 100, 100};
    e.count = uint16_t(e.data.size());
    o->entries.push_back(e);
}

class LayerDraw : public RenderWindow {
protected:
    void SetUp() override {
        RenderWindow::SetUp();
        if (HasFatalFailure()) return;
        // Seen from the front: x across, z up.
        const float s = std::sqrt(0.5f);
        const float q[4] = {s, 0, 0, s};
        for (int i = 0; i < 4; i++) vd->rotationQuat[i] = q[i];
        build_rotmatrix(vd->rotationMatrix, vd->rotationQuat);
    }

    // Border (1) at layer 10 green, NFUB (3) at 50 gold, hatch LH (2) at 70 tan, NFDB (6)
    // at 90 coral.
    SLI_OBJ* AddSLI() {
        SLI_OBJ* o = NewSLIObj();
        AddSquare(o, 1, 10);
        AddSquare(o, 3, 50);
        AddSquare(o, 2, 70);
        AddSquare(o, 6, 90);
        o->head.extents = o->head.initialExtents = EXTENTS{100, 300, 100, 300, 10, 90};
        SetSlicedColors(&o->head, 0);
        o->sel.shownBlock = -1;
        o->sel.blockColors[1] = kGreen;
        o->sel.blockColors[3] = kGold;
        o->sel.blockColors[2] = kTan;
        o->sel.blockColors[6] = kCoral;
        ResetSlicedMarks(&o->head);
        EXPECT_EQ(DocAppendObject(vd, &o->head), 0);
        DocUpdateBounds(vd);
        DocUpdateLayerBounds(vd);
        return o;
    }

    void Draw(uint32_t flags) {
        vd->displayFlags = flags;
        Clear();
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
        gfx_finish();
        pixels.assign(size_t(kWin) * kWin, 0);
        gfx_lrectread(0, 0, kWin - 1, kWin - 1, pixels.data());
    }
    // Rows holding a pixel of colour number c (or the highlight colour) between columns
    // 150 and 250 (clear of the axes).
    std::set<int> Rows(int c, int hilite = 0) const {
        const VIEW_COLOR* v = ViewColorEntry(c, hilite);
        std::set<int> rows;
        for (int y = 0; y < kWin; y++)
            for (int x = 150; x < 250; x++) {
                uint32_t p = pixels[size_t(y) * kWin + size_t(x)];
                if (int(p & 0xFF) == v->r && int((p >> 8) & 0xFF) == v->g && int((p >> 16) & 0xFF) == v->b) {
                    rows.insert(y);
                    break;
                }
            }
        return rows;
    }
    // Window row of layer z in the front view of the fixture's scene.
    int RowOf(float z) const {
        const EXTENTS& b = vd->bounds;
        float range = std::max(b.xmax - b.xmin, std::max(b.ymax - b.ymin, b.zmax - b.zmin));
        float half = range * 1.1f * 0.75f;
        return int(((b.zmin + b.zmax) / 2 - z + half) / (2 * half) * kWin);
    }
    static testing::AssertionResult Near(const std::set<int>& rows, int row) {
        if (!rows.empty() && std::abs(*rows.begin() - row) <= 2 && std::abs(*rows.rbegin() - row) <= 2)
            return testing::AssertionSuccess();
        if (rows.empty()) return testing::AssertionFailure() << "no rows, want " << row;
        return testing::AssertionFailure() << "rows " << *rows.begin() << ".." << *rows.rbegin() << ", want " << row;
    }

    std::vector<uint32_t> pixels;
};

TEST_F(LayerDraw, SideViewStacksTheLayersInZInTheirBlockColours) {
    AddSLI();
    Draw(DF_VECTORS);
    EXPECT_TRUE(Near(Rows(kGreen), RowOf(10)));
    EXPECT_TRUE(Near(Rows(kGold), RowOf(50)));
    EXPECT_TRUE(Near(Rows(kCoral), RowOf(90)));
    EXPECT_LT(RowOf(90), RowOf(10));  // z is up on the screen
    EXPECT_TRUE(Rows(kTan).empty()) << "hatch blocks only with the hatch bit";
    Draw(DF_VECTORS | DF_HATCH);
    EXPECT_TRUE(Near(Rows(kTan), RowOf(70)));
}

TEST_F(LayerDraw, RangeShownBlockStepAndScaleChooseWhatIsDrawn) {
    SLI_OBJ* o = AddSLI();
    struct Case {
        const char* name;
        float lo, hi;
        int shown;
        uint32_t flags;
        int step;
        bool green, gold, tan, coral;
    } cases[] = {
        {"full range", 10, 90, -1, DF_HATCH, 1, true, true, true, true},
        {"narrowed to 40..60", 40, 60, -1, DF_HATCH, 1, false, true, false, false},
        {"min above every layer", 95, 200, -1, DF_HATCH, 1, false, false, false, false},
        {"max below the first layer", 0, 5, -1, DF_HATCH, 1, false, false, false, false},
        {"gold alone", 10, 90, 3, DF_HATCH | DF_FILL, 1, false, true, false, false},
        {"hatch alone without its bit", 10, 90, 2, 0, 1, false, false, false, false},
        {"hatch alone with its bit", 10, 90, 2, DF_HATCH, 1, false, false, true, false},
        {"every second block", 10, 90, -1, DF_HATCH | DF_STEP, 2, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vd->layerZMin = c.lo;
        vd->layerZMax = c.hi;
        vd->triangleStep = int16_t(c.step);
        o->sel.shownBlock = int16_t(c.shown);
        Draw(DF_VECTORS | c.flags);
        EXPECT_EQ(!Rows(kGreen).empty(), c.green);
        EXPECT_EQ(!Rows(kGold).empty(), c.gold);
        EXPECT_EQ(!Rows(kTan).empty(), c.tan);
        EXPECT_EQ(!Rows(kCoral).empty(), c.coral);
    }
    // Per-object range mode reads the object's own range.
    o->sel.shownBlock = -1;
    vd->triangleStep = 1;
    vd->layerZMin = 0;
    vd->layerZMax = 100;
    o->sel.layerZMin = 80;
    o->sel.layerZMax = 100;
    Draw(DF_VECTORS | DF_LAYER_PER_OBJECT);
    EXPECT_TRUE(Rows(kGreen).empty());
    EXPECT_FALSE(Rows(kCoral).empty());
    // An unset colour (65535) is drawn in colour 0; the layer scale lifts the layers
    // (SLI heights are whole numbers: 50 x 0.5 = 25).
    o->sel.blockColors[3] = 65535;
    vd->layerScale = 0.5f;
    Draw(DF_VECTORS);
    EXPECT_TRUE(Near(Rows(0), RowOf(25)));
}

TEST_F(LayerDraw, PickingALayerMarksItAndItIsDrawnHighlighted) {
    SLI_OBJ* o = AddSLI();
    Draw(DF_VECTORS);
    const int row = RowOf(50);
    gfx_postmotion(200, row);
    TakeLayerPickChange();
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
    EXPECT_EQ(TakeLayerPickChange(), 1);
    ASSERT_EQ(o->sel.marks.size(), 4u);
    EXPECT_EQ(o->sel.marks[1], ENTRY_MARK_PICKED);
    EXPECT_EQ(o->sel.marks[0] | o->sel.marks[2] | o->sel.marks[3], 0);
    EXPECT_EQ(o->sel.markedCount, 1);
    Draw(DF_VECTORS);
    EXPECT_TRUE(Near(Rows(0, 1), row)) << "the picked layer in the highlight colour";
    EXPECT_TRUE(Rows(kGold).empty());
    EXPECT_FALSE(Rows(kGreen).empty());

    // Picking it again unpicks it; a click beside every layer picks nothing.
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
    EXPECT_EQ(o->sel.marks[1], 0);
    EXPECT_EQ(o->sel.markedCount, 0);
    gfx_postmotion(200, (RowOf(50) + RowOf(90)) / 2);
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_PICK_TRIANGLE);
    EXPECT_EQ(TakeLayerPickChange(), 1);  // the unpick above
    EXPECT_EQ(TakeLayerPickChange(), 0);
    EXPECT_EQ(o->sel.markedCount, 0);
}

TEST_F(LayerDraw, TheSampleSlcShowsEveryLayerAndTheRangeCutsItsTop) {
    SLC_OBJ* o = NewSLCObj();
    ASSERT_EQ(LoadSLCObj(KELMO_SOURCE_DIR "/samples/tube.slc", o, nullptr, nullptr), 0);
    SetSlicedColors(&o->head, kGold);
    ASSERT_EQ(DocAppendObject(vd, &o->head), 0);
    DocUpdateBounds(vd);
    DocUpdateLayerBounds(vd);
    std::set<float> zs;
    for (const SLC_ENTRY& e : o->entries)
        if (e.boundaryCount != -1) zs.insert(e.z);
    ASSERT_GT(zs.size(), 5u);

    Draw(DF_VECTORS);
    // A row of the contour colour at the height of every layer (within a pixel).
    std::set<int> rows = Rows(kGold);
    for (float z : zs) {
        const int r = RowOf(z);
        EXPECT_TRUE(rows.count(r) || rows.count(r - 1) || rows.count(r + 1)) << "layer at z " << z;
    }
    const float mid = (*zs.begin() + *zs.rbegin()) / 2;
    vd->layerZMax = mid;
    Draw(DF_VECTORS);
    rows = Rows(kGold);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(*rows.begin(), RowOf(mid) - 1) << "nothing above the visible range";
    EXPECT_LE(*rows.rbegin(), RowOf(*zs.begin()) + 1);

    // The highlighted object is drawn in the highlight colour.
    HiliteObject(&o->head);
    Draw(DF_VECTORS);
    EXPECT_TRUE(Rows(kGold).empty());
    EXPECT_FALSE(Rows(0, 1).empty());
}

}  // namespace
