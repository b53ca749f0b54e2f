// Aiming the view at a place: the point lands in the middle, the direction faces the
// viewer, the zoom follows the size, and bad input changes nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "render/drawview.h"
#include "render/trackball.h"
#include "render/viewaim.h"

namespace {

// Fixture giving each test a fresh view whose scene bounds run from 0 to 10 on every axis, so a
// size of 100 in the zoom test is larger than the whole scene.
struct ViewAim : ::testing::Test {
    void SetUp() override {
        vd = AllocViewData();
        ASSERT_NE(vd, nullptr);
        vd->bounds = EXTENTS{0, 10, 0, 10, 0, 10};
    }
    void TearDown() override { ReleaseViewData(vd); }
    // Where a direction points in eye space.
    void EyeDirection(const float d[3], float out[3]) {
        // Multiplies the direction, as a row vector, by the upper 3x3 of the rotation matrix and
        // leaves out the translation row, so only the turn acts on it.
        for (int j = 0; j < 3; j++) out[j] = d[0] * vd->rotationMatrix[0][j] + d[1] * vd->rotationMatrix[1][j] + d[2] * vd->rotationMatrix[2][j];
    }
    VIEW_DATA* vd = nullptr;
};

TEST_F(ViewAim, PointLandsInTheMiddleAndDirectionFacesTheViewer) {
    const struct {
        const char* what;
        float point[3], dir[3];
        float startQuat[4];
        float scale;
    } cases[] = {
        {"top face from the top view", {5, 5, 10}, {0, 0, 1}, {0, 0, 0, 1}, 1},
        {"side from the top view", {10, 2, 3}, {1, 0, 0}, {0, 0, 0, 1}, 1},
        {"bottom: half a turn", {1, 1, 0}, {0, 0, -1}, {0, 0, 0, 1}, 1},
        {"slanted from the iso view", {0, 10, 10}, {-1, 1, 1}, {0.423781f, 0.174462f, 0.339681f, 0.822386f}, 2},
        {"facing away from the front view", {3, 0, 7}, {0, 1, 0}, {0.707f, 0, 0, 0.707f}, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; i++) vd->rotationQuat[i] = c.startQuat[i];
        // Rebuilds the matrix from the quaternion so the two agree before AimView starts from this
        // view.
        build_rotmatrix(vd->rotationMatrix, vd->rotationQuat);
        // Scale, translation and pan are given off-centre values so the checks below show that
        // AimView recentres the point in spite of them.
        for (int i = 0; i < 3; i++) {
            vd->viewTransform.scale[i] = c.scale;
            vd->viewTransform.translation[i] = 1.5f;
            vd->pan[i] = 7;
        }
        AimView(vd, c.point, c.dir, 0.5f);
        float eye[3], d[3];
        ViewEyePoint(vd, c.point, eye);
        EXPECT_NEAR(eye[0], 0, 1e-4f);
        EXPECT_NEAR(eye[1], 0, 1e-4f);
        EyeDirection(c.dir, d);
        const float len = vlength(d);
        // Dividing by the length makes only the direction count: a ratio of 1 means the eye-space
        // vector points straight along +z.
        EXPECT_NEAR(d[2] / len, 1, 1e-4f) << d[0] << " " << d[1] << " " << d[2];
        // Zoom is checked through its product with the scale, so a scale of 2 must give half the
        // zoom of a scale of 1 for the same framing.
        EXPECT_NEAR(vd->zoom[0] * c.scale, ViewVolumeRadius(vd) * 0.75f / 1.5f, 1e-3f);
        EXPECT_EQ(vd->zoom[0], vd->zoom[1]);
    }
}

TEST_F(ViewAim, ZoomStaysBetweenTheWholeSceneAndTheLimit) {
    const float p[3] = {5, 5, 5};
    AimView(vd, p, nullptr, 100.0f);  // larger than the scene
    EXPECT_EQ(vd->zoom[0], 1.0f);
    AimView(vd, p, nullptr, 0.0f);  // a point: as close as allowed
    EXPECT_EQ(vd->zoom[0], VIEW_AIM_MAX_ZOOM);
}

TEST_F(ViewAim, BadInputLeavesTheRotationOrTheWholeViewAlone) {
    const float q0[4] = {0.423781f, 0.174462f, 0.339681f, 0.822386f};
    for (int i = 0; i < 4; i++) vd->rotationQuat[i] = q0[i];
    build_rotmatrix(vd->rotationMatrix, vd->rotationQuat);
    const float p[3] = {1, 2, 3}, zero[3] = {0, 0, 0}, nan[3] = {NAN, 0, 1};
    // A zero direction and a NaN direction must both leave the rotation untouched.
    AimView(vd, p, zero, 1.0f);
    AimView(vd, p, nan, 1.0f);
    for (int i = 0; i < 4; i++) EXPECT_EQ(vd->rotationQuat[i], q0[i]);
    float eye[3];
    ViewEyePoint(vd, p, eye);
    // The point is still centred, so the rejected direction stopped only the turn, not the aim.
    EXPECT_NEAR(eye[0], 0, 1e-4f);

    const float panBefore = vd->pan[0], zoomBefore = vd->zoom[0];
    const float inf[3] = {INFINITY, 0, 0};
    // An infinite point is refused entirely: pan, zoom and rotation all keep their values.
    AimView(vd, inf, p, 1.0f);
    EXPECT_EQ(vd->pan[0], panBefore);
    EXPECT_EQ(vd->zoom[0], zoomBefore);
    for (int i = 0; i < 4; i++) EXPECT_EQ(vd->rotationQuat[i], q0[i]);
}

}  // namespace
