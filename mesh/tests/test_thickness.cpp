// The facet tree's ray cast against a plain loop over the facets, and the wall
// thickness on parts of known walls.
#include <gtest/gtest.h>

#include <random>

#include "mesh/bvh.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/thickness.h"

namespace {

// The nearest crossing by trying every facet (the same test, both sides).
MESH_HIT BruteCast(const TEST_MESH& m, const float o[3], const float d[3], int32_t skip) {
    MESH_HIT best{-1, INFINITY, 0, 0};
    for (int32_t f = 0; f < m.tris(); f++) {
        if (f == skip) continue;
        const VERTEX* c = &m.v[3 * size_t(f)];
        const double e1[3] = {c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z};
        const double e2[3] = {c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z};
        const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        if (det == 0) continue;
        const double s[3] = {o[0] - c[0].x, o[1] - c[0].y, o[2] - c[0].z};
        const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
        const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const double w = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
        if (u < 0 || w < 0 || u + w > 1 || t <= 0 || t >= best.t) continue;
        best = MESH_HIT{f, float(t), float(u), float(w)};
    }
    return best;
}

TEST(MeshBvh, NearestHitMatchesEveryFacetTried) {
    TEST_MESH m;
    m.Torus(60, 30);
    m.Cube(-20, -20, -20, 40);  // a box around the torus's hole: rays meet both
    m.marks[5] = MARK_REMOVED;
    MESH_BVH* bvh = NewMeshBvh(m.v.data(), m.tris(), m.marks.data(), m.marks.size(), MARK_REMOVED);
    ASSERT_NE(bvh, nullptr);
    TEST_MESH kept = m;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-90, 90), dir(-1, 1);
    int hits = 0;
    for (int i = 0; i < 3000; i++) {
        const float o[3] = {pos(rng), pos(rng), pos(rng) / 3};
        const float d[3] = {dir(rng), dir(rng), dir(rng)};
        MESH_HIT fast, ref = BruteCast(kept, o, d, 5);  // the removed facet as the skip
        const bool found = MeshBvhRayCast(bvh, o, d, 0.0f, INFINITY, -1, &fast);
        ASSERT_EQ(found, ref.facet >= 0) << i;
        if (!found) continue;
        hits++;
        // Float and double tests may part on a hit within rounding of an edge.
        if (fast.facet != ref.facet) {
            EXPECT_NEAR(fast.t, ref.t, 1e-3f * ref.t) << i;
            continue;
        }
        EXPECT_NEAR(fast.t, ref.t, 1e-4f * ref.t) << i;
        EXPECT_NEAR(fast.u, ref.u, 1e-3f) << i;
        EXPECT_NEAR(fast.v, ref.v, 1e-3f) << i;
    }
    EXPECT_GT(hits, 500);
    // A limit before the nearest crossing: nothing.
    const float o[3] = {0, 0, 0}, d[3] = {1, 0, 0};
    MESH_HIT h;
    ASSERT_TRUE(MeshBvhRayCast(bvh, o, d, 0.0f, INFINITY, -1, &h));
    EXPECT_FLOAT_EQ(h.t, 20.0f);
    EXPECT_FALSE(MeshBvhRayCast(bvh, o, d, 0.0f, 19.0f, -1, &h));
    EXPECT_EQ(h.facet, -1);
    FreeMeshBvh(bvh);
}

TEST(MeshThickness, TubeWallAndCaps) {
    TEST_MESH m;
    const int n = 128;
    m.Tube(n, 10.0, 9.0, 20.0);
    std::vector<float> th;
    ASSERT_EQ(MeshThickness(m.v.data(), m.tris(), nullptr, 0, 1, &th), 0);
    ASSERT_EQ(th.size(), size_t(8 * n));
    for (int f = 0; f < 4 * n; f++) EXPECT_NEAR(th[size_t(f)], 1.0f, 0.01f) << "wall facet " << f;
    for (int f = 4 * n; f < 8 * n; f++) EXPECT_NEAR(th[size_t(f)], 20.0f, 0.01f) << "cap facet " << f;
    const MESH_THIN thin = MeshThinWalls(th, m.v.data(), 1.5f);
    EXPECT_EQ(thin.facets, 4 * n);
    EXPECT_NEAR(thin.thinnest, 1.0f, 0.01f);
    ASSERT_GE(thin.facet, 0);
    EXPECT_LT(thin.facet, 4 * n);
    EXPECT_EQ(MeshThinWalls(th, m.v.data(), 0.5f).facets, 0);
}

TEST(MeshThickness, NoWallWhereTheRayLeavesAndForLeftOutFacets) {
    TEST_MESH m;
    m.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});        // a lone facet: its ray meets nothing
    m.Add({0, 0, 5}, {0, 0, 5}, {1, 1, 5});        // degenerate
    m.Cube(10, 0, 0, 2);
    m.marks[2] = MARK_REMOVED;                     // the cube's first facet
    std::vector<float> th;
    ASSERT_EQ(MeshThickness(m.v.data(), m.tris(), m.marks.data(), m.marks.size(), 1, &th), 0);
    EXPECT_EQ(th[0], MESH_NO_WALL);
    EXPECT_EQ(th[1], MESH_NO_WALL);
    EXPECT_EQ(th[2], MESH_NO_WALL);
    // The +x face's second facet looks at the removed one and finds nothing.
    EXPECT_EQ(th[5], MESH_NO_WALL);
    for (int f = 3; f < m.tris(); f++)
        if (f != 5) {
            EXPECT_NEAR(th[size_t(f)], 2.0f, 1e-5f) << f;
        }
    const MESH_THIN thin = MeshThinWalls(th, m.v.data(), 10.0f);
    EXPECT_EQ(thin.facets, 10);
    EXPECT_EQ(MeshThinWalls(std::vector<float>(3, MESH_NO_WALL), m.v.data(), 10.0f).facet, -1);
}

TEST(MeshThickness, SameForAnyThreadCount) {
    TEST_MESH m;
    m.Torus(200, 120);  // 48000 facets: enough to split
    m.Torus(100, 60, 30);  // crossing the first: rays meet the other's facets too
    std::vector<float> one, many;
    ASSERT_EQ(MeshThickness(m.v.data(), m.tris(), nullptr, 0, 1, &one), 0);
    ASSERT_EQ(MeshThickness(m.v.data(), m.tris(), nullptr, 0, 5, &many), 0);
    ASSERT_EQ(one.size(), many.size());
    EXPECT_EQ(memcmp(one.data(), many.data(), one.size() * sizeof(float)), 0);
    // The tube (radius 15) across its own hole: about 30 for outer facets.
    size_t walls = 0;
    for (float t : one) walls += t < 31.0f;
    EXPECT_GT(walls, one.size() / 2);
}

}  // namespace

namespace {

// The bounded count against MeshThinWalls over the full thickness: parts with walls
// below, at and above the minimum, with facets of no wall, on one thread and several.
TEST(MeshThickness, BoundedThinWallsMatchTheFullThickness) {
    TEST_MESH tube;
    tube.Tube(128, 10.0, 9.0, 20.0);  // walls of 1, caps of 20
    TEST_MESH tori;
    tori.Torus(120, 90);
    tori.Torus(60, 40, 30);  // crossing: walls of every thickness up to 30; enough to split
    TEST_MESH cubes;          // walls of 2 and of 0.5, a lone facet, a removed one
    cubes.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    cubes.Cube(10, 0, 0, 2);
    cubes.Cube(20, 0, 0, 0.5f);
    cubes.marks[3] = MARK_REMOVED;
    std::vector<float> tubeTh;
    ASSERT_EQ(MeshThickness(tube.v.data(), tube.tris(), nullptr, 0, 1, &tubeTh), 0);
    const struct {
        const char* name;
        const TEST_MESH* m;
        float minimum;
    } cases[] = {
        {"tube, walls below", &tube, 1.5f},
        {"tube, none below", &tube, 0.5f},
        {"tube, everything below", &tube, 25.0f},
        {"tube, at a wall exactly", &tube, tubeTh[0]},  // equal is not below
        {"crossing tori", &tori, 10.0f},
        {"crossing tori, none below", &tori, 1e-4f},
        {"cubes", &cubes, 1.0f},
        {"cubes, none below", &cubes, 0.25f},
    };
    for (const auto& c : cases) {
        const TEST_MESH& m = *c.m;
        std::vector<float> th;
        ASSERT_EQ(MeshThickness(m.v.data(), m.tris(), m.marks.data(), m.marks.size(), 1, &th), 0) << c.name;
        const MESH_THIN want = MeshThinWalls(th, m.v.data(), c.minimum);
        for (int threads : {1, 3})
            for (bool ofAll : {true, false}) {
                MESH_THIN got{-1, 0.0f, -2, VERTEX{1, 2, 3}};
                ASSERT_EQ(MeshThinWallsOf(m.v.data(), m.tris(), m.marks.data(), m.marks.size(), c.minimum, ofAll,
                                          threads, &got),
                          0);
                SCOPED_TRACE(testing::Message() << c.name << ", threads " << threads << ", of all " << ofAll);
                EXPECT_EQ(got.facets, want.facets);
                if (want.facets == 0 && !ofAll) {  // the thinnest of all was not asked for
                    EXPECT_EQ(got.thinnest, MESH_NO_WALL);
                    EXPECT_EQ(got.facet, -1);
                    continue;
                }
                EXPECT_EQ(got.thinnest, want.thinnest);
                EXPECT_EQ(got.facet, want.facet);
                EXPECT_EQ(memcmp(&got.at, &want.at, sizeof(VERTEX)), 0);
            }
    }
    // Sanity of the fixtures: some cases count, some do not.
    EXPECT_EQ(MeshThinWalls(tubeTh, tube.v.data(), 1.5f).facets, 4 * 128);
    EXPECT_EQ(MeshThinWalls(tubeTh, tube.v.data(), tubeTh[0]).facets > 0, true);
}

// Runs that bins cannot part: many facets at one place and centres spaced by powers of
// two. The tree must still find what trying every facet finds.
TEST(MeshBvh, CoincidentAndGeometricallySpacedFacets) {
    TEST_MESH m;
    for (int i = 0; i < 300; i++) m.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});  // one facet 300 times
    for (int i = 0; i < 200; i++) {  // deeper than the surface-area splits go
        const float x = std::ldexp(1.0f, i / 2 - 50);
        m.Add({x, -1, -1}, {x, 1, -1}, {x, 0, 1});
    }
    MESH_BVH* bvh = NewMeshBvh(m.v.data(), m.tris(), nullptr, 0, 0);
    ASSERT_NE(bvh, nullptr);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    for (int i = 0; i < 500; i++) {
        const float o[3] = {-1.0f, u(rng), u(rng)}, d[3] = {1.0f, u(rng) * 1e-3f, u(rng) * 1e-3f};
        MESH_HIT fast, ref = BruteCast(m, o, d, -1);
        ASSERT_EQ(MeshBvhRayCast(bvh, o, d, 0.0f, INFINITY, -1, &fast), ref.facet >= 0) << i;
        if (ref.facet >= 0) {
            EXPECT_NEAR(fast.t, ref.t, 1e-4f * ref.t) << i;
        }
    }
    // Straight at the stack of equal facets: the lowest index of them.
    const float o[3] = {0.25f, 0.25f, 1.0f}, d[3] = {0, 0, -1};
    MESH_HIT h;
    ASSERT_TRUE(MeshBvhRayCast(bvh, o, d, 0.0f, INFINITY, -1, &h));
    EXPECT_EQ(h.facet, 0);
    EXPECT_FLOAT_EQ(h.t, 1.0f);
    FreeMeshBvh(bvh);
}

}  // namespace
