// Joining corners, the edge list and the outline display's line list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <cstring>
#include <vector>

#include "mesh/mesh.h"
#include "mesh/meshwork.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

struct JoinDeleter {
    void operator()(MESH_JOIN* j) const { FreeMeshJoin(j); }
};
using JoinPtr = std::unique_ptr<MESH_JOIN, JoinDeleter>;

JoinPtr Join(const TEST_MESH& m, int threads = 1, float tolerance = 0) {
    MESH_OPTIONS opt{tolerance, threads, 0};
    return JoinPtr(NewMeshJoin(m.v.data(), m.tris(), &opt));
}

// Every use of every edge, ascending, from the join's own fields.
std::vector<std::vector<uint32_t>> UsesOf(const MESH_JOIN* j) {
    std::vector<uint32_t> first;
    EXPECT_EQ(MeshEdgeFirstUses(j, &first), 0);
    std::vector<std::vector<uint32_t>> uses(j->edgeCount());
    for (uint32_t e = 0; e < j->edgeCount(); e++) {
        uses[e].push_back(first[e]);
        if (j->edgeSecond[e] != MESH_NONE) uses[e].push_back(j->edgeSecond[e]);
    }
    for (const MESH_EXTRA& x : j->extras) uses[x.edge].push_back(x.use);
    return uses;
}

// A closed torus with a fan, a shuffled facet order and a few defects: big enough for
// the work to be split over threads.
TEST_MESH BigMesh() {
    TEST_MESH m;
    m.Torus(160, 70);
    m.Fan(3000, 0.0f);
    m.Cube(300, 0, 0);
    m.Repeat(5, 1, 2, 0);                              // duplicate
    m.Repeat(7, 0, 2, 1);                              // duplicate, reversed
    m.Repeat(7, 0, 1, 2);                              // and a third time: non-manifold
    std::swap(m.v[3 * 900 + 1], m.v[3 * 900 + 2]);     // flipped facet
    m.v[3 * 1200].x = std::numeric_limits<float>::quiet_NaN();
    m.v[3 * 1300 + 1] = m.v[3 * 1300];                 // repeated corner
    m.v[3 * 1400].y = -0.0f * m.v[3 * 1400].y;         // no change unless it was 0
    for (size_t t = 0; t < m.marks.size(); t += 97) m.marks[t] = MARK_REMOVED;
    for (size_t t = 5; t < m.marks.size(); t += 89) m.marks[t] |= MARK_BLANKED;
    // Shuffle facets (with their normals and marks) by a fixed sequence.
    uint64_t s = 12345;
    for (int32_t t = m.tris() - 1; t > 0; t--) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        int32_t r = int32_t((s >> 33) % uint64_t(t + 1));
        for (int k = 0; k < 3; k++) std::swap(m.v[3 * t + k], m.v[3 * r + k]);
        std::swap(m.n[t], m.n[r]);
        std::swap(m.marks[t], m.marks[r]);
    }
    return m;
}

// [SECTION] Join
TEST(MeshJoin, CubeHasEightPointsAndEighteenEdgesWithTwoUsesEach) {
    TEST_MESH m;
    m.Cube();
    JoinPtr j = Join(m);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->points.size(), 8u);
    EXPECT_EQ(j->edgeCount(), 18u);
    EXPECT_EQ(j->edgeEnds.size(), 36u);
    EXPECT_TRUE(j->extras.empty());
    for (uint32_t e = 0; e < j->edgeCount(); e++) {
        EXPECT_LT(j->edgeEnds[2 * e], j->edgeEnds[2 * e + 1]);
        EXPECT_EQ(MeshEdgeUseCount(j.get(), e), 2u);
    }
    // Points in the order of their first corner, each holding that corner's position.
    EXPECT_EQ(j->corners[0], 0u);
    for (size_t c = 0; c < m.v.size(); c++) {
        const VERTEX& p = j->points[j->corners[c]];
        EXPECT_TRUE(p.x == m.v[c].x && p.y == m.v[c].y && p.z == m.v[c].z) << c;
    }
}

TEST(MeshJoin, CornersJoinOnExactCoordinatesOnly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct CASE {
        const char* name;
        VERTEX a, b;  // second corners of two facets otherwise far apart
        bool joined;
    } cases[] = {
        {"equal", {1, 2, 3}, {1, 2, 3}, true},
        {"minus zero", {0.0f, -0.0f, 0}, {-0.0f, 0.0f, -0.0f}, true},
        {"one ulp apart", {1, 2, 3}, {std::nextafter(1.0f, 2.0f), 2, 3}, false},
        {"same NaN", {nan, 0, 0}, {nan, 0, 0}, false},
        {"infinite", {inf, -inf, 0}, {inf, -inf, 0}, true},
    };
    for (const CASE& c : cases) {
        TEST_MESH m;
        m.Add({10, 0, 0}, c.a, {11, 0, 0});
        m.Add({20, 0, 0}, c.b, {21, 0, 0});
        JoinPtr j = Join(m);
        ASSERT_TRUE(j) << c.name;
        EXPECT_EQ(j->points.size(), c.joined ? 5u : 6u) << c.name;
        EXPECT_EQ(j->corners[1] == j->corners[4], c.joined) << c.name;
    }
}

TEST(MeshJoin, SideWhoseCornersJoinedIsNoEdge) {
    TEST_MESH m;
    m.Add({0, 0, 0}, {0, 0, 0}, {1, 0, 0});  // needle: one edge, used twice by the same facet
    m.Add({5, 0, 0}, {5, 0, 0}, {5, 0, 0});  // a point: no edge
    JoinPtr j = Join(m);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->points.size(), 3u);
    ASSERT_EQ(j->edgeCount(), 1u);
    EXPECT_EQ(UsesOf(j.get())[0], (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(j->owner[0], 2);
    EXPECT_EQ(j->owner[1], 0);
}

TEST(MeshJoin, NonManifoldEdgeKeepsAllItsUsesInOrder) {
    TEST_MESH m;
    for (int k = 0; k < 5; k++) m.Add({0, 0, 0}, {1, 0, 0}, {0.5f, 1, float(k)});
    JoinPtr j = Join(m);
    ASSERT_TRUE(j);
    auto uses = UsesOf(j.get());
    ASSERT_EQ(j->edgeCount(), 11u);
    EXPECT_EQ(uses[0], (std::vector<uint32_t>{0, 3, 6, 9, 12}));
    EXPECT_EQ(MeshEdgeUseCount(j.get(), 0), 5u);
    EXPECT_EQ(MeshEdgeUseCount(j.get(), 1), 1u);
    EXPECT_EQ(MeshEdgeUseCount(j.get(), 99), 0u);
}

TEST(MeshJoin, TakesAnObjectAndRefusesBadArguments) {
    STL_OBJ* obj = NewSTLObj();
    ASSERT_NE(obj, nullptr);
    TEST_MESH m;
    m.Cube();
    obj->vertices = m.v;
    MESH_JOIN* j = NewMeshJoinOfObject(obj, nullptr);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->triangles, 12);
    EXPECT_EQ(j->edgeCount(), 18u);
    FreeMeshJoin(j);
    FreeSTLObj(obj);
    EXPECT_EQ(NewMeshJoin(nullptr, 3, nullptr), nullptr);
    EXPECT_EQ(NewMeshJoin(m.v.data(), -1, nullptr), nullptr);
    FreeMeshJoin(nullptr);
    ReleaseMeshCorners(nullptr);
    JoinPtr empty(NewMeshJoin(nullptr, 0, nullptr));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->points.empty());
    EXPECT_EQ(empty->edgeCount(), 0u);
}

// The fast join against the reference join on a big shuffled mesh with defects.
TEST(MeshJoin, AgreesWithReferenceJoinOnBigMesh) {
    TEST_MESH m = BigMesh();
    REF_JOIN ref(m.v);
    JoinPtr j = Join(m, 2);
    ASSERT_TRUE(j);
    EXPECT_EQ(std::vector<uint32_t>(j->corners.begin(), j->corners.end()), ref.corners);
    EXPECT_EQ(j->points.size(), ref.points);
    ASSERT_EQ(j->edgeCount(), ref.edges.size());
    auto uses = UsesOf(j.get());
    for (uint32_t e = 0; e < j->edgeCount(); e++) {
        ASSERT_EQ(j->edgeEnds[2 * e], ref.edges[e].first) << e;
        ASSERT_EQ(j->edgeEnds[2 * e + 1], ref.edges[e].second) << e;
        ASSERT_EQ(uses[e], ref.uses[e]) << e;
    }
}

TEST(MeshJoin, ResultDoesNotDependOnThreadCount) {
    TEST_MESH m = BigMesh();
    for (float tol : {0.0f, 0.05f}) {
        JoinPtr one = Join(m, 1, tol);
        ASSERT_TRUE(one);
        for (int threads : {2, 3, 8}) {
            JoinPtr j = Join(m, threads, tol);
            ASSERT_TRUE(j);
            EXPECT_EQ(j->corners, one->corners) << threads << " " << tol;
            ASSERT_EQ(j->points.size(), one->points.size());
            EXPECT_EQ(0, memcmp(j->points.data(), one->points.data(), 12 * j->points.size()));
            EXPECT_EQ(j->edgeEnds, one->edgeEnds);
            EXPECT_EQ(j->edgeSecond, one->edgeSecond);
            EXPECT_EQ(j->owner, one->owner);
            ASSERT_EQ(j->extras.size(), one->extras.size());
            for (size_t i = 0; i < j->extras.size(); i++) {
                EXPECT_EQ(j->extras[i].edge, one->extras[i].edge);
                EXPECT_EQ(j->extras[i].use, one->extras[i].use);
            }
        }
    }
}

// Facets already numbered over the points of an exact join (every seventh left out, so
// some points go unused) join as their vertices would.
TEST(MeshJoin, OfPointsEqualsTheJoinOfTheVertices) {
    TEST_MESH m = BigMesh();
    JoinPtr base = Join(m);
    ASSERT_TRUE(base);
    std::vector<uint32_t> corners;
    std::vector<VERTEX> v;
    for (int32_t t = 0; t < m.tris(); t++)
        if (t % 7 != 3)
            for (int k = 0; k < 3; k++) {
                corners.push_back(base->corners[3 * size_t(t) + size_t(k)]);
                v.push_back(base->points[corners.back()]);
            }
    const int32_t n = int32_t(corners.size() / 3);
    const MESH_OPTIONS exact{0, 1, 0};
    JoinPtr want(NewMeshJoin(v.data(), n, &exact));
    ASSERT_TRUE(want);
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        JoinPtr j(NewMeshJoinOfPoints(base->points.data(), base->points.size(), corners.data(), n, threads));
        ASSERT_TRUE(j);
        EXPECT_EQ(j->triangles, n);
        EXPECT_EQ(j->corners, want->corners);
        ASSERT_EQ(j->points.size(), want->points.size());
        EXPECT_EQ(0, memcmp(j->points.data(), want->points.data(), 12 * j->points.size()));
        EXPECT_EQ(j->edgeEnds, want->edgeEnds);
        EXPECT_EQ(j->edgeSecond, want->edgeSecond);
        EXPECT_EQ(j->owner, want->owner);
        EXPECT_EQ(UsesOf(j.get()), UsesOf(want.get()));
    }
    corners[4] = uint32_t(base->points.size());  // a corner past the points
    EXPECT_EQ(NewMeshJoinOfPoints(base->points.data(), base->points.size(), corners.data(), n, 1), nullptr);
}

// [SECTION] Tolerance
TEST(MeshJoin, ToleranceSnapsOntoNearestEarlierRepresentativeWithoutChaining) {
    const float t = 0.01f;
    TEST_MESH m;
    // Corners along x at 0, 0.9 t, 1.8 t, 2.5 t: the second joins the first; the third is
    // too far from the first and starts a point of its own, which the fourth joins.
    for (float x : {0.0f, 0.9f * t, 1.8f * t, 2.5f * t}) m.Add({x, 0, 0}, {x, 5, 0}, {x, 0, 5});
    JoinPtr j = Join(m, 1, t);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->points.size(), 6u);
    EXPECT_EQ(j->corners[3], j->corners[0]);
    EXPECT_NE(j->corners[6], j->corners[0]);
    EXPECT_EQ(j->corners[9], j->corners[6]);
    EXPECT_EQ(j->points[j->corners[6]].x, 1.8f * t);  // a representative keeps its position
    // Nearest wins over earliest: 0.32 lies within 0.35 of both 0 and 0.6 (itself not
    // within 0.35 of 0), and nearer to 0.6.
    TEST_MESH n;
    for (float x : {0.0f, 0.6f, 0.32f}) n.Add({x, 0, 0}, {x, 5, 0}, {x, 0, 5});
    j = Join(n, 1, 0.35f);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->corners[6], j->corners[3]);
}

TEST(MeshJoin, ToleranceJoinsAcrossCellBordersAndKeepsNonFinitePointsApart) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TEST_MESH m;
    // Pairs straddling multiples of the cell width (4 tolerances) in every axis.
    const float t = 0.25f;
    for (float b : {-1.0f, 0.0f, 1.0f, 3.0f})
        m.Add({b - 0.08f, b - 0.08f, b - 0.08f}, {b + 0.05f, b + 0.05f, b + 0.05f}, {b, 40, 0});
    m.Add({nan, 0, 0}, {nan, 0, 0}, {0, 60, 0});
    JoinPtr j = Join(m, 1, t);
    ASSERT_TRUE(j);
    for (int k = 0; k < 4; k++) EXPECT_EQ(j->corners[3 * k], j->corners[3 * k + 1]) << k;
    EXPECT_NE(j->corners[12], j->corners[13]);
    EXPECT_EQ(j->points.size(), 4u * 2 + 3);
}

// A tolerance far below the floats' spacing joins exactly what the exact join does (and
// must not crowd every point into one grid cell doing it).
TEST(MeshJoin, TinyToleranceJoinsAsExact) {
    TEST_MESH m;
    m.Torus(200, 100);
    JoinPtr exact = Join(m, 1);
    JoinPtr tiny = Join(m, 1, 1e-30f);
    ASSERT_TRUE(exact && tiny);
    EXPECT_EQ(tiny->corners, exact->corners);
    EXPECT_EQ(tiny->tolerance, 1e-30f);
}

// [SECTION] Drawing edges
std::set<std::pair<uint32_t, uint32_t>> PairSet(const std::vector<uint32_t>& lines) {
    std::set<std::pair<uint32_t, uint32_t>> s;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) s.insert({lines[i], lines[i + 1]});
    return s;
}

// The edges of the shown facets, in the order of the edges' first use by any facet.
std::vector<uint32_t> RefLines(const TEST_MESH& m, const REF_JOIN& ref, uint8_t skip, int step) {
    std::vector<char> draw(ref.edges.size(), 0);
    for (size_t e = 0; e < ref.edges.size(); e++)
        for (uint32_t u : ref.uses[e]) {
            uint32_t t = u / 3;
            if (t % uint32_t(step) == 0 && !(m.marks[t] & skip)) draw[e] = 1;
        }
    std::vector<uint32_t> out;
    for (size_t e = 0; e < ref.edges.size(); e++)
        if (draw[e]) out.push_back(ref.edges[e].first), out.push_back(ref.edges[e].second);
    return out;
}

TEST(MeshDrawEdges, CubeEdgesFollowStepAndMarks) {
    struct CASE {
        const char* name;
        std::vector<int> removed, blanked, selected;
        int step;
        size_t edges;
    } cases[] = {
        {"all", {}, {}, {}, 1, 18},
        {"step below one counts as one", {}, {}, {}, 0, 18},
        {"one facet removed: its edges still have shown neighbours", {3}, {}, {}, 1, 18},
        {"a whole face removed: its diagonal goes", {0, 1}, {}, {}, 1, 17},
        {"a whole face blanked", {}, {10, 11}, {}, 1, 17},
        {"two faces hidden", {0, 1}, {2, 3}, {}, 1, 16},
        {"selected facets are shown", {}, {}, {0, 1}, 1, 18},
        // Facets 0, 2, ... 10, one per face: six diagonals, and their other sides happen
        // to cover the twelve cube edges.
        {"every second facet", {}, {}, {}, 2, 6 + 12},
        {"every third facet", {}, {}, {}, 3, 4 * 3},
        {"every 12th: facet 0 only", {}, {}, {}, 12, 3},
        {"every 12th, facet 0 blanked", {}, {0}, {}, 12, 0},
    };
    TEST_MESH m;
    m.Cube();
    JoinPtr j = Join(m);
    ASSERT_TRUE(j);
    REF_JOIN ref(m.v);
    for (const CASE& c : cases) {
        TEST_MESH k = m;
        for (int t : c.removed) k.marks[t] |= MARK_REMOVED;
        for (int t : c.blanked) k.marks[t] |= MARK_BLANKED;
        for (int t : c.selected) k.marks[t] |= MARK_SELECTED;
        std::vector<uint32_t> lines{7, 7, 7};
        ASSERT_EQ(MeshDrawEdges(j.get(), k.marks.data(), k.marks.size(), MESH_HIDDEN_MARKS, c.step, 1, &lines), 0);
        EXPECT_EQ(lines.size(), 2 * c.edges) << c.name;
        EXPECT_EQ(PairSet(lines).size(), c.edges) << c.name;  // each edge once
        EXPECT_EQ(lines, RefLines(k, ref, MESH_HIDDEN_MARKS, std::max(1, c.step))) << c.name;
    }
    // Without marks every edge of the step's facets; marks beyond the array count as none.
    std::vector<uint32_t> lines;
    ASSERT_EQ(MeshDrawEdges(j.get(), nullptr, 0, MESH_HIDDEN_MARKS, 1, 1, &lines), 0);
    EXPECT_EQ(lines, std::vector<uint32_t>(j->edgeEnds.begin(), j->edgeEnds.end()));
    const uint8_t two[2] = {MARK_REMOVED, MARK_REMOVED};
    ASSERT_EQ(MeshDrawEdges(j.get(), two, 2, MESH_HIDDEN_MARKS, 1, 1, &lines), 0);
    EXPECT_EQ(lines.size(), 2u * 17);
    EXPECT_NE(MeshDrawEdges(nullptr, nullptr, 0, 0, 1, 1, &lines), 0);
    EXPECT_NE(MeshDrawEdges(j.get(), nullptr, 0, 0, 1, 1, nullptr), 0);
}

TEST(MeshDrawEdges, BigMeshMatchesReferenceForAnyThreadCountAndWithoutCorners) {
    TEST_MESH m = BigMesh();
    REF_JOIN ref(m.v);
    JoinPtr j = Join(m, 2);
    ASSERT_TRUE(j);
    ReleaseMeshCorners(j.get());
    EXPECT_TRUE(j->corners.empty());
    for (int step : {1, 2, 7}) {
        std::vector<uint32_t> want = RefLines(m, ref, MESH_HIDDEN_MARKS, step);
        for (int threads : {1, 2, 5}) {
            std::vector<uint32_t> lines;
            ASSERT_EQ(MeshDrawEdges(j.get(), m.marks.data(), m.marks.size(), MESH_HIDDEN_MARKS, step, threads,
                                    &lines), 0);
            EXPECT_EQ(lines, want) << "step " << step << " threads " << threads;
        }
    }
}

}  // namespace
