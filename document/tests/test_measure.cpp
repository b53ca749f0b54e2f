// Measurements picked with rays on a document's parts, through the objects' pending
// transforms.
#include <gtest/gtest.h>

#include <cmath>

#include "document/document.h"
#include "document/measure.h"
#include "document/xform.h"
#include "mesh/thickness.h"
#include "formats/stlobj.h"
#include "formats/tests/cube.h"

namespace {

// Each test starts from a fresh document holding one closed cube of side 4 (corners at 0 and 4 on
// each axis, centre 2,2,2), which is added and then selected; SetUp stops the test if the document
// cannot be made or the cube cannot be added.
struct MeasureDoc : ::testing::Test {
    DOCUMENT* doc = DocNew();
    STL_OBJ* cube = NewClosedCube(4.0f);
    void SetUp() override {
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(DocAddObject(doc, &cube->head), 0);
        DocSelect(doc, &cube->head);
    }
    void TearDown() override { DocFree(doc); }

    // The scene position of a point of the cube's own coordinates.
    void Scene(const float p[3], float out[3]) {
        // ObjectMatrix works on row vectors, scene transform first and then the object's, so a
        // point maps as p times m, with the move in row 3.
        float m[4][4];
        ObjectMatrix(doc, &cube->head, m);
        for (int k = 0; k < 3; k++) out[k] = m[0][k] * p[0] + m[1][k] * p[1] + m[2][k] * p[2] + m[3][k];
    }
    // A pick aimed from outside at a point just beside the cube's corner c (own
    // coordinates), from beyond the corner as seen from the centre.
    MEASURE_POINT PickNear(const float c[3], float radius) {
        const float centre[3] = {2, 2, 2};
        float at[3], from[3], sc[3], sf[3];
        for (int k = 0; k < 3; k++) {
            // The aim point sits 1% of the way from the corner toward the centre, plus 0.013 more
            // along x only; for the corner 0,0,0 it is 0.033, 0.02, 0.02, and for 4,4,4 it is
            // 3.967, 3.98, 3.98.
            at[k] = c[k] + (centre[k] - c[k]) * 0.01f + (k == 0 ? 0.013f : 0.0f) * (centre[k] > c[k] ? 1 : -1);
            // Five half-diagonals out beyond the corner: -10,-10,-10 for the low corner and
            // 14,14,14 for the high one.
            from[k] = c[k] + (c[k] - centre[k]) * 5.0f;
        }
        // Both ends go through the current matrix, so the ray meets the moved cube where it now
        // stands; the direction is left unnormalised.
        Scene(at, sc);
        Scene(from, sf);
        const float dir[3] = {sc[0] - sf[0], sc[1] - sf[1], sc[2] - sf[2]};
        MEASURE_POINT p{};
        // EXPECT rather than ASSERT, so a missed pick still returns the zeroed point for the
        // checks that follow.
        EXPECT_TRUE(MeasurePick(doc, sf, dir, radius, &p));
        return p;
    }
};

TEST_F(MeasureDoc, OppositeCornersOfAMovedScaledCubeAreSqrt3SidesApart) {
    DocSetTransformValue(doc, XF_TRANSLATE, 0, 10.0f);
    DocSetTransformValue(doc, XF_ROTATE, 2, 30.0f);
    DocSetTransformValue(doc, XF_SCALE, 0, 2.0f), DocSetTransformValue(doc, XF_SCALE, 1, 2.0f);
    DocSetTransformValue(doc, XF_SCALE, 2, 2.0f);
    const float lo[3] = {0, 0, 0}, hi[3] = {4, 4, 4};
    // The aim point is about 0.04 from the corner in the cube's own coordinates, well inside a
    // radius of 0.5, so both picks snap to the vertex.
    const MEASURE_POINT a = PickNear(lo, 0.5f), b = PickNear(hi, 0.5f);
    EXPECT_EQ(a.snap, MEASURE_SNAP_VERTEX);
    EXPECT_EQ(b.snap, MEASURE_SNAP_VERTEX);
    // The first pick is held and makes no item; the second completes the pair and adds one.
    EXPECT_EQ(MeasureAddPick(doc, a), 0);  // held
    EXPECT_EQ(MeasureAddPick(doc, b), 1);
    ASSERT_EQ(doc->measure->items.size(), 1u);
    MEASURE_RESULT r = MeasureCompute(doc, doc->measure->items[0]);
    ASSERT_TRUE(r.valid);
    // The space diagonal of the cube scaled by 2 is 8 times √3, about 13.8564; the move and the Z
    // rotation leave that length unchanged.
    EXPECT_NEAR(r.distance, std::sqrt(3.0f) * 8.0f, 1e-4f);
    // A rotation about Z keeps the z difference, 4 scaled by 2.
    EXPECT_NEAR(r.d[2], 8.0f, 1e-4f);
    // 13.8564 mm divided by 25.4 gives 0.5455 in.
    EXPECT_NE(MeasureLine(r, MEASURE_POINTS, 1.0f).find("distance 13.8564 mm (0.5455 in)"), std::string::npos)
        << MeasureLine(r, MEASURE_POINTS, 1.0f);
    // The measurement follows the object: half the scale, half the distance.
    for (int k = 0; k < 3; k++) DocSetTransformValue(doc, XF_SCALE, k, 1.0f);
    // The item keeps its picks on the object, so recomputing goes through the new matrix: 4 times
    // √3, about 6.928.
    r = MeasureCompute(doc, doc->measure->items[0]);
    EXPECT_NEAR(r.distance, std::sqrt(3.0f) * 4.0f, 1e-4f);
    // Without a snap radius the pick stays a face point beside the corner.
    EXPECT_EQ(PickNear(lo, 0.0f).snap, MEASURE_SNAP_FACE);
    MeasureClear(doc);
    EXPECT_TRUE(doc->measure->items.empty());
}

TEST_F(MeasureDoc, FacesGiveTheirAngleAndParallelOnesTheirDistance) {
    MeasureSetMode(doc, MEASURE_FACES);
    auto Face = [&](float x, float y, float z, float dx, float dy, float dz) {
        // Each ray starts 10 units back along its direction from the point it aims at.
        const float o[3] = {x - 10 * dx, y - 10 * dy, z - 10 * dz}, d[3] = {dx, dy, dz};
        MEASURE_POINT p{};
        EXPECT_TRUE(MeasurePick(doc, o, d, 0.0f, &p));
        return p;
    };
    // The bottom is hit at z 0 going up, the top at z 4 going down, and the side at x 0 going
    // along +x.
    const MEASURE_POINT bottom = Face(1, 1.5f, 0, 0, 0, 1), top = Face(2.5f, 1, 4, 0, 0, -1),
                        side = Face(0, 1, 1.5f, 1, 0, 0);
    MeasureAddPick(doc, bottom), MeasureAddPick(doc, top);
    MeasureAddPick(doc, bottom), MeasureAddPick(doc, side);
    ASSERT_EQ(doc->measure->items.size(), 2u);
    const MEASURE_RESULT par = MeasureCompute(doc, doc->measure->items[0]);
    EXPECT_TRUE(par.parallel);
    // The bottom and top faces point opposite ways, so the angle is 180 and their distance is the
    // side, 4.
    EXPECT_NEAR(par.angle, 180.0f, 0.01f);
    EXPECT_NEAR(par.distance, 4.0f, 1e-5f);
    const MEASURE_RESULT right = MeasureCompute(doc, doc->measure->items[1]);
    EXPECT_FALSE(right.parallel);
    EXPECT_NEAR(right.angle, 90.0f, 0.01f);
    EXPECT_EQ(MeasureLabel(right, MEASURE_FACES, 1.0f), "90.00 deg");
}

TEST_F(MeasureDoc, MeasurementsGoWithTheirObject) {
    const float lo[3] = {0, 0, 0}, hi[3] = {4, 4, 4};
    MeasureAddPick(doc, PickNear(lo, 0.5f));
    MeasureAddPick(doc, PickNear(hi, 0.5f));
    ASSERT_EQ(doc->measure->items.size(), 1u);
    // Deleting the selected cube takes its measurements with it, and a ray through where it stood
    // then hits nothing.
    DocDeleteCurrent(doc);
    EXPECT_TRUE(doc->measure->items.empty());
    const float o[3] = {-5, 1, 1}, d[3] = {1, 0, 0};
    MEASURE_POINT p{};
    EXPECT_FALSE(MeasurePick(doc, o, d, 0.0f, &p));
    EXPECT_EQ(p.obj, nullptr);
    cube = nullptr;
}

TEST_F(MeasureDoc, ThinWallsAreMeasuredAsThePartStands) {
    int64_t thin = -1;
    float least = 0;
    ASSERT_EQ(MeasureShowWalls(doc, 1, 0.5f, 1), 0);
    MeasureThinSummary(doc, &thin, &least);
    EXPECT_EQ(thin, 0);
    // With no thin facets, the least wall is the full side of 4.
    EXPECT_NEAR(least, 4.0f, 1e-5f);
    // A pending scale of a tenth: walls of 0.4, all twelve facets below the minimum.
    for (int k = 0; k < 3; k++) DocSetTransformValue(doc, XF_SCALE, k, 0.1f);
    // The check runs before the walls are measured again, so it sees what the transform left.
    EXPECT_TRUE(doc->measure->walls.empty()) << "a transform drops the walls measured before";
    ASSERT_EQ(MeasureShowWalls(doc, 1, 0.5f, 1), 0);
    MeasureThinSummary(doc, &thin, &least);
    // All 12 triangles of the cube count as thin.
    EXPECT_EQ(thin, 12);
    EXPECT_NEAR(least, 0.4f, 1e-5f);
}

}  // namespace
