// The wall thickness colours: the scale itself, and three slabs drawn through the view
// and read back (thin, and two thicknesses on the scale).
#include <cmath>

#include "document/measure.h"
#include "mesh/thickness.h"
#include "render/drawview.h"
#include "render/overlays.h"
#include "render/tests/render_fixture.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb ColorOf(float t, float minimum) {
    uint8_t c[3];
    WallThicknessColor(t, minimum, c);
    return {c[0], c[1], c[2]};
}
Rgb Of(const VIEW_COLOR& c) { return {c.r, c.g, c.b}; }
bool Same(Rgb a, Rgb b, int tol = 0) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Where a colour lies on the scale of minimum 1 (1 ... WALL_SCALE_TOP): the thickness
// whose colour is nearest to it.
float PlaceOnScale(Rgb c) {
    float best = -1, bestD = 1e9f;
    for (int i = 0; i <= 400; i++) {
        const float t = 1.0f + (WALL_SCALE_TOP - 1.0f) * float(i) / 400.0f;
        const Rgb s = ColorOf(t, 1.0f);
        const float d = float((s.r - c.r) * (s.r - c.r) + (s.g - c.g) * (s.g - c.g) + (s.b - c.b) * (s.b - c.b));
        if (d < bestD) best = t, bestD = d;
    }
    return best;
}

}  // namespace

TEST(WallThicknessColor, ScaleFromTheMinimumToItsTopWithWarningAndNoWall) {
    const float minimum = 0.5f, top = WALL_SCALE_TOP * minimum;
    struct Case {
        const char* what;
        float t;
        Rgb want;
    } cases[] = {
        {"below the minimum", 0.49f, Of(ThinWallColor)},
        {"zero", 0.0f, Of(ThinWallColor)},
        {"no wall", MESH_NO_WALL, Of(NoWallColor)},
        {"not a number", NAN, Of(NoWallColor)},
        {"at the minimum", minimum, Of(WallScaleColors[0])},
        {"middle", (minimum + top) / 2, Of(WallScaleColors[1])},
        {"top", top, Of(WallScaleColors[2])},
        {"beyond the top", 10 * top, Of(WallScaleColors[2])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rgb got = ColorOf(c.t, minimum);
        EXPECT_TRUE(Same(got, c.want)) << got.r << " " << got.g << " " << got.b;
    }
    // Continuous and in order: neighbouring thicknesses differ little, and each
    // colour is found again at its own place on the scale.
    for (int i = 0; i < 100; i++) {
        const float t = 1.0f + (WALL_SCALE_TOP - 1.0f) * float(i) / 100.0f;
        EXPECT_TRUE(Same(ColorOf(t, 1.0f), ColorOf(t + 0.02f, 1.0f), 12)) << t;
        EXPECT_NEAR(PlaceOnScale(ColorOf(t, 1.0f)), t, 0.03f);
    }
    // None of the scale is mistaken for the warning or the no-wall colour.
    for (Rgb other : {Of(ThinWallColor), Of(NoWallColor)})
        for (int i = 0; i <= 20; i++)
            EXPECT_FALSE(Same(ColorOf(1.0f + 0.1f * float(i), 1.0f), other, 40)) << i;
}

class WallColorsDrawn : public RenderWindow {};

// Three slabs side by side seen from above, 0.3, 0.8 and 1.3 thick against a minimum
// of 0.5 (the scale up to 1.5): each top face takes its own thickness's colour.
TEST_F(WallColorsDrawn, EachSlabInItsThicknessColour) {
    const float heights[3] = {0.3f, 0.8f, 1.3f};
    for (int i = 0; i < 3; i++) Add(NewBox(5.0f * float(i), 0, 0, 5.0f * float(i) + 4, 4, heights[i], 0));
    vd->displayFlags = DF_LIGHTING | DF_BACKFACE;
    ASSERT_EQ(MeasureShowWalls(vd, 1, 0.5f, 1), 0);
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
    Rgb seen[3];
    for (int i = 0; i < 3; i++) {
        int px, py;
        ToPixel(vd->bounds, 5.0f * float(i) + 2.6f, 1.4f, &px, &py);  // away from the face's diagonal
        const uint32_t p = Pixel(px, py);
        seen[i] = {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
        SCOPED_TRACE(i);
        EXPECT_TRUE(Same(seen[i], ColorOf(heights[i], 0.5f), 3)) << std::hex << p;
    }
    EXPECT_TRUE(Same(seen[0], Of(ThinWallColor), 3));
    EXPECT_FALSE(Same(seen[1], seen[2], 30)) << "two thicknesses, two colours";
    EXPECT_LT(PlaceOnScale(seen[1]), PlaceOnScale(seen[2])) << "the thicker further along the scale";
    EXPECT_EQ(gfx_getzbuffer(), 0);
    MeasureShowWalls(vd, 0, 0.0f, 0);
    Clear();
    DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
    int px, py;
    ToPixel(vd->bounds, 2.6f, 1.4f, &px, &py);
    const uint32_t p = Pixel(px, py);
    EXPECT_FALSE(Same({int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)}, Of(ThinWallColor), 30))
        << "hidden again";
}
