// Trackball, quaternion, matrix and vector arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "render/trackball.h"

namespace {

// p * m in the row-vector convention (3D point, w = 1).
void Apply(const float m[4][4], const float p[3], float out[3]) {
    for (int c = 0; c < 3; c++) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
}

// Height on the ball for points well inside it (the sphere part).
float OnBall(float x, float y) { return std::sqrt(0.64f - x * x - y * y); }

TEST(Trackball, IdenticalPointsGiveExactIdentity) {
    for (float p : {0.0f, 0.3f, -0.95f, 2.0f}) {
        float q[4] = {9, 9, 9, 9};
        trackball(q, p, -p, p, -p);
        EXPECT_EQ(q[0], 0.0f);
        EXPECT_EQ(q[1], 0.0f);
        EXPECT_EQ(q[2], 0.0f);
        EXPECT_EQ(q[3], 1.0f);
    }
}

// Drags between two points on the sphere part of the ball: the rotation built from
// the quaternion takes the first ball point exactly onto the second, so the point
// under the pointer follows it. This checks trackball, axis_to_quat and
// build_rotmatrix together, conventions included.
TEST(Trackball, SphereDragCarriesFirstBallPointOntoSecond) {
    struct Case {
        float x1, y1, x2, y2;
    } cases[] = {
        {0.0f, 0.0f, 0.5f, 0.0f},   {0.0f, 0.0f, 0.0f, -0.4f}, {0.1f, 0.1f, -0.2f, 0.3f},
        {-0.3f, 0.2f, 0.25f, -0.1f}, {0.05f, 0.0f, 0.06f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        float q[4], m[4][4];
        trackball(q, c.x1, c.y1, c.x2, c.y2);
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f);
        build_rotmatrix(m, q);
        const float p1[3] = {c.x1, c.y1, OnBall(c.x1, c.y1)};
        float out[3];
        Apply(m, p1, out);
        EXPECT_NEAR(out[0], c.x2, 1e-4f);
        EXPECT_NEAR(out[1], c.y2, 1e-4f);
        EXPECT_NEAR(out[2], OnBall(c.x2, c.y2), 1e-4f);
    }
}

TEST(Trackball, HorizontalDragThroughCentreTurnsAboutWindowYAxis) {
    float q[4];
    trackball(q, 0.0f, 0.0f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(q[0], 0.0f);
    EXPECT_FLOAT_EQ(q[2], 0.0f);
    EXPECT_GT(std::fabs(q[1]), 0.1f);
    // chord |p1 - p2| = 2 r sin(phi / 2), so sin(phi / 2) = |q.xyz|
    const float z2 = OnBall(0.5f, 0.0f);
    const float chord = std::sqrt(0.25f + (0.8f - z2) * (0.8f - z2));
    EXPECT_NEAR(std::fabs(q[1]), chord / 1.6f, 1e-6f);
}

TEST(Trackball, DragsOffTheBallStayFiniteAndClampToHalfTurn) {
    float q[4];
    trackball(q, -0.9f, 0.0f, 0.9f, 0.0f);  // chord longer than the ball's diameter
    for (float v : q) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(q[3], 0.0f, 1e-6f);  // phi = 2 asin(1) = pi
    trackball(q, 5.0f, 5.0f, -3.0f, 4.0f);
    for (float v : q) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f);
}

TEST(Trackball, ZeroAxisGivesIdentity) {
    float a[3] = {0, 0, 0}, q[4] = {5, 5, 5, 5};
    axis_to_quat(a, 1.0f, q);
    EXPECT_EQ(q[3], 1.0f);
    EXPECT_EQ(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], 0.0f);
}

TEST(Quaternions, AxisToQuatNormalisesAxisInPlace) {
    float a[3] = {0, 0, 4}, q[4];
    axis_to_quat(a, float(M_PI / 2), q);
    EXPECT_FLOAT_EQ(a[2], 1.0f);
    EXPECT_NEAR(q[2], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q[3], std::sqrt(0.5f), 1e-6f);
}

TEST(Quaternions, AddComposesAndMayAliasItsSources) {
    const float s = std::sqrt(0.5f);
    float q[4] = {0, 0, s, s};
    float r[4] = {0, 0, s, s};
    add_quats(q, r, r);  // two quarter turns about z, written over a source
    EXPECT_NEAR(r[0], 0.0f, 1e-6f);
    EXPECT_NEAR(r[1], 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(r[2]), 1.0f, 1e-6f);
    EXPECT_NEAR(r[3], 0.0f, 1e-6f);

    // In the row-vector matrices the sum's matrix is q2's followed by q1's: the
    // view's add_quats(drag, rotation) turns the already rotated scene by the drag.
    float q1[4], q2[4], qs[4], m1[4][4], m2[4][4], ms[4][4];
    trackball(q1, 0.0f, 0.0f, 0.3f, 0.1f);
    trackball(q2, 0.1f, -0.2f, -0.1f, 0.2f);
    add_quats(q1, q2, qs);
    build_rotmatrix(m1, q1);
    build_rotmatrix(m2, q2);
    build_rotmatrix(ms, qs);
    const float p[3] = {0.3f, -0.7f, 0.2f};
    float a1[3], a2[3], as[3];
    Apply(m2, p, a1);
    Apply(m1, a1, a2);
    Apply(ms, p, as);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(as[i], a2[i], 1e-5f);
}

// The counter is shared by the process, so the test first runs up to the next
// renormalisation, then counts a full interval.
TEST(Quaternions, EveryNinetyEighthSumIsRenormalised) {
    const float id[4] = {0, 0, 0, 1}, two[4] = {0, 0, 0, 2};
    float d[4];
    int calls = 0;
    do {
        add_quats(id, two, d);
        ASSERT_LE(++calls, TRACKBALL_RENORM + 1);
    } while (d[3] != 0.5f);  // 2 / (sum of squares 4)
    for (int i = 1; i <= TRACKBALL_RENORM; i++) {
        add_quats(id, two, d);
        ASSERT_EQ(d[3], 2.0f) << "call " << i;
    }
    add_quats(id, two, d);
    EXPECT_EQ(d[3], 0.5f);
}

TEST(RotMatrix, TableOfQuaternions) {
    const float s = std::sqrt(0.5f);
    struct Case {
        float q[4];
        float m[3][3];
    } cases[] = {
        {{0, 0, 0, 1}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{1, 0, 0, 0}, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
        {{0, 0, s, s}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
        {{s, 0, 0, s}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
    };
    for (const Case& c : cases) {
        float m[4][4];
        build_rotmatrix(m, c.q);
        for (int r = 0; r < 3; r++) {
            for (int k = 0; k < 3; k++) EXPECT_NEAR(m[r][k], c.m[r][k], 1e-6f) << r << "," << k;
            EXPECT_EQ(m[r][3], 0.0f);
            EXPECT_EQ(m[3][r], 0.0f);
        }
        EXPECT_EQ(m[3][3], 1.0f);
    }
}

TEST(Vectors, OperationsAndAliasing) {
    float a[3], b[3], d[3];
    vset(a, 1, 2, 3);
    vset(b, 4, 5, 6);
    vadd(a, b, d);
    EXPECT_EQ(d[0], 5.0f);
    vsub(a, b, d);
    EXPECT_EQ(d[2], -3.0f);
    vmult(a, b, d);
    EXPECT_EQ(d[1], 10.0f);
    EXPECT_EQ(vdot(a, b), 32.0f);
    vcross(a, b, a);  // into a source
    EXPECT_EQ(a[0], -3.0f);
    EXPECT_EQ(a[1], 6.0f);
    EXPECT_EQ(a[2], -3.0f);
    vset(d, 3, 0, 4);
    EXPECT_EQ(vlength(d), 5.0f);
    vnormal(d);
    EXPECT_FLOAT_EQ(d[2], 0.8f);
    vzero(d);
    vnormal(d);  // stays zero, no NaN
    EXPECT_EQ(d[0], 0.0f);
    vcopy(b, d);
    vscale(d, 0.5f);
    EXPECT_EQ(d[0], 2.0f);
}

}  // namespace
