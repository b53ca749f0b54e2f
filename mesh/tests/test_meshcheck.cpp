// The defect report: figures of small meshes built in code, where the defects are,
// tolerance, thread-count independence, and the real-world files when present.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "base/tkerrors.h"
#include "formats/stlobj.h"
#include "mesh/mesh.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

// Lets ReportPtr release reports through FreeMeshReport.
struct ReportDeleter {
    void operator()(MESH_REPORT* r) const { FreeMeshReport(r); }
};
using ReportPtr = std::unique_ptr<MESH_REPORT, ReportDeleter>;

// Passes no join, so NewMeshReport builds its own from the options, given in the order tolerance,
// thread count, cap on listed items.
ReportPtr Check(const TEST_MESH& m, int threads = 1, float tolerance = 0, int32_t cap = 0) {
    MESH_OPTIONS opt{tolerance, threads, cap};
    MESH_INPUT in = m.Input();
    return ReportPtr(NewMeshReport(&in, nullptr, &opt));
}

// Positions in MESH_REPORT::defects, in the order listed in FIGURES. ShellFaultsAndCrossings
// indexes the defects by these names.
enum { OPEN, NONMAN, FLIP, DEGEN, DUP, NORM, NONFIN, INOUT, NMVERTEX, CROSS, OVERLAP };

// A defects initializer shorter than MESH_DEFECT_KINDS leaves the rest at zero. The seven-value
// lists therefore expect no inside-out shell, non-manifold point, crossing or overlap.
struct FIGURES {
    int32_t facets, points;
    int64_t edges;
    int32_t shells;
    int64_t defects[MESH_DEFECT_KINDS];  // open, non-manifold, flipped, degenerate, duplicate,
                                         // bad normal, non-finite, inside-out, non-manifold
                                         // vertex, crossing, overlapping
};

// ASSERT_NE leaves only this helper when the report is null. Each kind's item list must be as long
// as its count, which these callers expect with cap 0.
void ExpectFigures(const MESH_REPORT* r, const FIGURES& f, const std::string& name) {
    ASSERT_NE(r, nullptr) << name;
    EXPECT_EQ(r->facets, f.facets) << name;
    EXPECT_EQ(r->points, f.points) << name;
    EXPECT_EQ(r->edges, f.edges) << name;
    EXPECT_EQ(r->shells, f.shells) << name;
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) {
        EXPECT_EQ(r->defects[k].count, f.defects[k]) << name << ": " << MeshDefectName(k);
        EXPECT_EQ(r->defects[k].items.size(), size_t(f.defects[k])) << name << ": " << MeshDefectName(k);
    }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Unit cube with facets 0-1 on -x, 2-3 on +x, 4-5 on -y, 6-7 on +y, 8-9 on -z and 10-11 on +z,
// then whatever change does to it.
TEST_MESH CubeWith(const std::function<void(TEST_MESH&)>& change) {
    TEST_MESH m;
    m.Cube();
    change(m);
    return m;
}

// [SECTION] Figures of small meshes
TEST(MeshReport, FiguresOfSmallMeshes) {
    // Worked figures for the cases below. Two cubes sharing an edge give 8 + 8 - 2 = 14 points and
    // 18 + 18 - 1 = 35 edges, and the shared edge has four facets. Sharing a corner gives 15
    // points, 36 edges, two shells and one non-manifold point. A face removed leaves 17 edges and
    // its four sides open.
    struct CASE {
        const char* name;
        TEST_MESH mesh;
        FIGURES want;
    } cases[] = {
        {"closed cube", CubeWith([](TEST_MESH&) {}), {12, 8, 18, 1, {0, 0, 0, 0, 0, 0, 0}}},
        {"cube missing one facet", CubeWith([](TEST_MESH& m) {
             // Facet 5 is corners 15 to 17. Its normal and mark are dropped too, so the three
             // arrays stay in step, and its three sides are left with one facet each.
             m.v.erase(m.v.begin() + 15, m.v.begin() + 18);
             m.n.erase(m.n.begin() + 5);
             m.marks.erase(m.marks.begin() + 5);
         }),
         {11, 8, 18, 1, {3, 0, 0, 0, 0, 0, 0}}},
        {"cube with one facet removed", CubeWith([](TEST_MESH& m) { m.marks[5] = MARK_REMOVED; }),
         {11, 8, 18, 1, {3, 0, 0, 0, 0, 0, 0}}},
        {"cube with a face removed", CubeWith([](TEST_MESH& m) { m.marks[4] = m.marks[5] = MARK_REMOVED; }),
         {10, 8, 17, 1, {4, 0, 0, 0, 0, 0, 0}}},
        {"blanked facets are checked", CubeWith([](TEST_MESH& m) { m.marks[5] = MARK_BLANKED | MARK_SELECTED; }),
         {12, 8, 18, 1, {0, 0, 0, 0, 0, 0, 0}}},
        {"two cubes sharing one edge", CubeWith([](TEST_MESH& m) { m.Cube(1, 1, 0); }),
         {24, 14, 35, 1, {0, 1, 0, 0, 0, 0, 0}}},
        {"two separate cubes", CubeWith([](TEST_MESH& m) { m.Cube(3, 0, 0); }),
         {24, 16, 36, 2, {0, 0, 0, 0, 0, 0, 0}}},
        {"two cubes sharing one corner", CubeWith([](TEST_MESH& m) { m.Cube(1, 1, 1); }),
         {24, 15, 36, 2, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}}},
        {"flipped facet, stored normal kept", CubeWith([](TEST_MESH& m) { std::swap(m.v[13], m.v[14]); }),
         {12, 8, 18, 1, {0, 0, 3, 0, 0, 1, 0}}},
        {"flipped facet with its normal turned", CubeWith([](TEST_MESH& m) {
             // Swapping corners 1 and 2 of facet 4 reverses it against all three neighbours. The
             // stored normal, still outward, now disagrees with the winding.
             std::swap(m.v[13], m.v[14]);
             // With the normal turned as well, only the three flipped edges remain.
             m.n[4] = NORMAL{-m.n[4].x, -m.n[4].y, -m.n[4].z};
         }),
         {12, 8, 18, 1, {0, 0, 3, 0, 0, 0, 0}}},
        {"flipped facet, zero stored normal", CubeWith([](TEST_MESH& m) {
             std::swap(m.v[13], m.v[14]);
             // A zero stored normal is not reported as bad.
             m.n[4] = NORMAL{0, 0, 0};
         }),
         {12, 8, 18, 1, {0, 0, 3, 0, 0, 0, 0}}},
        {"flipped facet, no normals", CubeWith([](TEST_MESH& m) {
             std::swap(m.v[13], m.v[14]);
             // With no normals, Input passes a null array and no normal is checked.
             m.n.clear();
         }),
         {12, 8, 18, 1, {0, 0, 3, 0, 0, 0, 0}}},
        {"all facets flipped: consistent", CubeWith([](TEST_MESH& m) {
             // Every facet reversed still agrees with its neighbours, so there are no flipped
             // edges. All 12 stored normals disagree, and the shell is inside out.
             for (int t = 0; t < 12; t++) std::swap(m.v[3 * t + 1], m.v[3 * t + 2]);
         }),
         {12, 8, 18, 1, {0, 0, 0, 0, 0, 12, 0, 1, 0, 0, 0}}},
        {"inside-out cube", CubeWith([](TEST_MESH& m) {
             for (int t = 0; t < 12; t++) {
                 std::swap(m.v[3 * t + 1], m.v[3 * t + 2]);
                 // With the normals turned as well, only the inside-out shell remains.
                 m.n[t] = NORMAL{-m.n[t].x, -m.n[t].y, -m.n[t].z};
             }
         }),
         {12, 8, 18, 1, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}}},
        {"duplicated facet, rotated", CubeWith([](TEST_MESH& m) { m.Repeat(0, 1, 2, 0); }),
         {13, 8, 18, 1, {0, 3, 0, 0, 1, 0, 0}}},
        {"duplicated facet, reversed", CubeWith([](TEST_MESH& m) { m.Repeat(0, 0, 2, 1); }),
         {13, 8, 18, 1, {0, 3, 0, 0, 1, 1, 0}}},
        {"facet three times", CubeWith([](TEST_MESH& m) {
             // Two more copies of facet 6: 14 facets, each of its sides used four times (three
             // non-manifold edges), and two duplicates.
             m.Repeat(6, 2, 0, 1);
             m.Repeat(6, 0, 1, 2);
         }),
         {14, 8, 18, 1, {0, 3, 0, 0, 2, 0, 0}}},
        // A zero-area facet along the cube edge 0-1 through its midpoint: two new open
        // edges, and the cube edge gets a third facet.
        {"zero-area facet", CubeWith([](TEST_MESH& m) { m.Add({0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}); }),
         {13, 9, 20, 1, {2, 1, 0, 1, 0, 0, 0}}},
        {"facet with a repeated corner", CubeWith([](TEST_MESH& m) { m.Add({0, 0, 0}, {0, 0, 0}, {1, 0, 0}); }),
         {13, 8, 18, 1, {0, 0, 0, 1, 0, 0, 0}}},
        {"needle alone", CubeWith([](TEST_MESH& m) {
             m = TEST_MESH();
             // The figures expect a degenerate facet to add its points but no edge or shell.
             m.Add({0, 0, 0}, {1, 0, 0}, {0, 0, 0});
         }),
         {1, 2, 0, 0, {0, 0, 0, 1, 0, 0, 0}}},
        {"facet collapsed to a point", CubeWith([](TEST_MESH& m) {
             m = TEST_MESH();
             // Three equal corners join into one point.
             m.Add({2, 2, 2}, {2, 2, 2}, {2, 2, 2});
         }),
         {1, 1, 0, 0, {0, 0, 0, 1, 0, 0, 0}}},
        {"single facet", CubeWith([](TEST_MESH& m) {
             m = TEST_MESH();
             // A lone facet makes one shell with all three sides open.
             m.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
         }),
         {1, 3, 3, 1, {3, 0, 0, 0, 0, 0, 0}}},
        // Corner 0 of facet 0 no longer joins: its two sides there are open, and so are
        // the two cube sides facet 0 no longer covers.
        {"NaN coordinate", CubeWith([](TEST_MESH& m) { m.v[0].x = kNaN; }),
         {12, 9, 20, 1, {4, 0, 0, 0, 0, 0, 1}}},
        {"infinite coordinate", CubeWith([](TEST_MESH& m) { m.v[0].y = -kInf; }),
         {12, 9, 20, 1, {4, 0, 0, 0, 0, 0, 1}}},
        // Its cross product is (inf, -inf, 0): a stored normal could seem to disagree.
        {"infinite corner, stored normal not checked", CubeWith([](TEST_MESH& m) {
             m = TEST_MESH();
             m.Add({0, 0, 0}, {1, 1, 0}, {0, 0, kInf});
             // Only the non-finite facet and its three open sides are expected.
             m.n[0] = NORMAL{-1, 1, 0};
         }),
         {1, 3, 3, 1, {3, 0, 0, 0, 0, 0, 1}}},
        {"negative zeros join zeros", CubeWith([](TEST_MESH& m) {
             // From corner 18 onward (facet 6 on), every zero coordinate becomes -0.0. The clean
             // cube's figures must still come out.
             for (size_t c = 18; c < m.v.size(); c++)
                 for (float* f : {&m.v[c].x, &m.v[c].y, &m.v[c].z})
                     if (*f == 0.0f) *f = -0.0f;
         }),
         {12, 8, 18, 1, {0, 0, 0, 0, 0, 0, 0}}},
        {"empty", TEST_MESH(), {0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0}}},
    };
    for (const CASE& c : cases) {
        ReportPtr r = Check(c.mesh);
        ExpectFigures(r.get(), c.want, c.name);
        if (r) {
            // The total must equal the sum of the expected counts.
            EXPECT_EQ(r->defectTotal(),
                      std::accumulate(c.want.defects, c.want.defects + MESH_DEFECT_KINDS, int64_t(0)))
                << c.name;
        }
    }
}

// [SECTION] Where the defects are
bool SameEdge(const MESH_ITEM& it, VERTEX p, VERTEX q) {
    // Exact float equality, with the ends in either order.
    auto eq = [](VERTEX a, VERTEX b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return (eq(it.a, p) && eq(it.b, q)) || (eq(it.a, q) && eq(it.b, p));
}

TEST(MeshReport, ItemsNameFacetsAndEdgeEnds) {
    {  // open edges: the sides of the missing facet 5 = (0, 5, 4), on their neighbours
        TEST_MESH m = CubeWith([](TEST_MESH& k) { k.marks[5] = MARK_REMOVED; });
        ReportPtr r = Check(m);
        ASSERT_TRUE(r);
        const auto& items = r->defects[MESH_OPEN_EDGES].items;
        ASSERT_EQ(items.size(), 3u);
        // Cube corner k is (k & 1, k >> 1 & 1, k >> 2 & 1), so corner 4 is (0, 0, 1) and corner 5
        // is (1, 0, 1).
        const VERTEX c0{0, 0, 0}, c4{0, 0, 1}, c5{1, 0, 1};
        EXPECT_TRUE(SameEdge(items[0], c0, c4) || SameEdge(items[1], c0, c4) || SameEdge(items[2], c0, c4));
        EXPECT_TRUE(SameEdge(items[0], c0, c5) || SameEdge(items[1], c0, c5) || SameEdge(items[2], c0, c5));
        EXPECT_TRUE(SameEdge(items[0], c4, c5) || SameEdge(items[1], c4, c5) || SameEdge(items[2], c4, c5));
        // Each open side is reported on the remaining facet that uses it, so uses is 1 and no
        // other facet is named.
        for (const MESH_ITEM& it : items) {
            EXPECT_EQ(it.uses, 1);
            EXPECT_EQ(it.other, -1);
            EXPECT_NE(it.facet, 5);
        }
        // Lists are in edge order: edges numbered by first use (facet, then side).
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                                   [](const MESH_ITEM& a, const MESH_ITEM& b) { return a.facet < b.facet; }));
    }
    {  // flipped edges: all three on facet 4 and a neighbour
        TEST_MESH m = CubeWith([](TEST_MESH& k) { std::swap(k.v[13], k.v[14]); });
        ReportPtr r = Check(m);
        ASSERT_TRUE(r);
        for (const MESH_ITEM& it : r->defects[MESH_FLIPPED_EDGES].items) {
            EXPECT_EQ(it.uses, 2);
            EXPECT_TRUE(it.facet == 4 || it.other == 4);
            EXPECT_NE(it.facet, it.other);
        }
        ASSERT_EQ(r->defects[MESH_BAD_NORMALS].items.size(), 1u);
        EXPECT_EQ(r->defects[MESH_BAD_NORMALS].items[0].facet, 4);
    }
    {  // non-manifold edge of two cubes: x = y = 1, four facets
        TEST_MESH m = CubeWith([](TEST_MESH& k) { k.Cube(1, 1, 0); });
        ReportPtr r = Check(m);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->defects[MESH_NONMANIFOLD_EDGES].items.size(), 1u);
        const MESH_ITEM& it = r->defects[MESH_NONMANIFOLD_EDGES].items[0];
        // The second cube at (1, 1, 0) shares x = y = 1, and each cube puts two facets on that
        // edge.
        EXPECT_TRUE(SameEdge(it, {1, 1, 0}, {1, 1, 1}));
        EXPECT_EQ(it.uses, 4);
        EXPECT_LT(it.facet, it.other);
    }
    {  // duplicates name the earlier facet; degenerate and non-finite name the facet
        TEST_MESH m = CubeWith([](TEST_MESH& k) {
            // Facet 12 is a rotated copy of facet 9, facet 13 is degenerate, and vertex 23 (facet
            // 7, corner 2) gets a NaN z.
            k.Repeat(9, 2, 0, 1);
            k.Add({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
            k.v[3 * 7 + 2].z = kNaN;
        });
        ReportPtr r = Check(m);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->defects[MESH_DUPLICATE_FACETS].items.size(), 1u);
        // The duplicate item sits on the later facet 12, with other naming facet 9.
        EXPECT_EQ(r->defects[MESH_DUPLICATE_FACETS].items[0].facet, 12);
        EXPECT_EQ(r->defects[MESH_DUPLICATE_FACETS].items[0].other, 9);
        ASSERT_EQ(r->defects[MESH_DEGENERATE_FACETS].items.size(), 1u);
        EXPECT_EQ(r->defects[MESH_DEGENERATE_FACETS].items[0].facet, 13);
        ASSERT_EQ(r->defects[MESH_NONFINITE_FACETS].items.size(), 1u);
        EXPECT_EQ(r->defects[MESH_NONFINITE_FACETS].items[0].facet, 7);
    }
}

TEST(MeshReport, ShellsAreListedByFirstFacet) {
    TEST_MESH m;
    m.Cube(0, 0, 0);
    m.Cube(5, 0, 0);
    m.Add({10, 0, 0}, {11, 0, 0}, {10, 1, 0});
    // After the swaps, facet 0 holds the second cube's facet and facet 13 holds the first cube's.
    // The shells come out as the second cube (0), the first cube (1), and the lone facet (24).
    std::swap(m.v[0], m.v[3 * 13]);  // interleave: facet 0 and 13 trade corners
    std::swap(m.v[1], m.v[3 * 13 + 1]);
    std::swap(m.v[2], m.v[3 * 13 + 2]);
    ReportPtr r = Check(m);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->shells, 3);
    ASSERT_EQ(r->shellList.size(), 3u);
    EXPECT_EQ(r->shellList[0].firstFacet, 0);  // now the second cube's
    EXPECT_EQ(r->shellList[0].facets, 12);
    EXPECT_EQ(r->shellList[1].firstFacet, 1);
    EXPECT_EQ(r->shellList[1].facets, 12);
    EXPECT_EQ(r->shellList[2].firstFacet, 24);
    EXPECT_EQ(r->shellList[2].facets, 1);
}

// Inside-out shells, non-manifold points, crossing facets and overlapping shells.
// cross < 0: some crossings (how many depends on the triangulation).
TEST(MeshReport, ShellFaultsAndCrossings) {
    // Builds a mesh of loose facets from corner triples.
    auto facets = [](std::initializer_list<std::array<VERTEX, 3>> list) {
        TEST_MESH m;
        for (const auto& f : list) m.Add(f[0], f[1], f[2]);
        return m;
    };
    struct CASE {
        const char* name;
        TEST_MESH mesh;
        int32_t shells;
        int64_t insideOut, points, cross, overlap;
    } cases[] = {
        {"clean cube", CubeWith([](TEST_MESH&) {}), 1, 0, 0, 0, 0},
        {"torus", [] { TEST_MESH m; m.Torus(40, 20); return m; }(), 1, 0, 0, 0, 0},
        {"sphere", [] { TEST_MESH m; m.Icosphere(3, 10); return m; }(), 1, 0, 0, 0, 0},
        {"two cubes sharing one edge", CubeWith([](TEST_MESH& m) { m.Cube(1, 1, 0); }), 1, 0, 0, 0, 0},
        {"two cubes sharing one corner", CubeWith([](TEST_MESH& m) { m.Cube(1, 1, 1); }), 2, 0, 1, 0, 0},
        {"three cubes in a chain of corners", CubeWith([](TEST_MESH& m) { m.Cube(1, 1, 1), m.Cube(-1, -1, 1); }),
         3, 0, 2, 0, 0},
        {"two separate cubes", CubeWith([](TEST_MESH& m) { m.Cube(3, 0, 0); }), 2, 0, 0, 0, 0},
        // Facet 10 = (4, 5, 7): corner 7 moved below the bottom face.
        {"corner pushed through the opposite face",
         CubeWith([](TEST_MESH& m) { m.v[3 * 10 + 2] = VERTEX{0.5f, 0.5f, -0.5f}; }), 1, 0, 0, -1, 0},
        {"two overlapping cubes", CubeWith([](TEST_MESH& m) { m.Cube(0.5f, 0.5f, 0.5f); }), 2, 0, 0, -1, 1},
        {"cube inside a bigger cube", [] {
             TEST_MESH m;
             m.Cube(0, 0, 0, 3);
             m.Cube(1, 1, 1, 1);
             return m;
         }(), 2, 0, 0, 0, 1},
        {"bigger cube after the one inside", [] {
             TEST_MESH m;
             // The reverse order of the case above; the overlap must be found either way.
             m.Cube(1, 1, 1, 1);
             m.Cube(0, 0, 0, 3);
             return m;
         }(), 2, 0, 0, 0, 1},
        {"open box around a cube: not a solid", [] {
             TEST_MESH m;
             m.Cube(0, 0, 0, 3);
             // Drops the big cube's last two facets (+z). The open box no longer encloses the
             // small cube, so no overlap is expected.
             m.v.resize(m.v.size() - 6), m.n.resize(m.n.size() - 2), m.marks.resize(m.marks.size() - 2);
             m.Cube(1, 1, 1, 1);
             return m;
         }(), 2, 0, 0, 0, 0},
        {"coplanar facets overlapping",
         facets({{VERTEX{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {VERTEX{1, 0.25f, 0}, {3, 0.25f, 0}, {1, 2, 0}}}), 2, 0, 0, 1, 0},
        {"coplanar facets touching along a side",
         facets({{VERTEX{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {VERTEX{1, 1, 0}, {3, -1, 0}, {3, 1, 0}}}), 2, 0, 0, 0, 0},
        // Facets sharing a point are not tested (for speed), even where they fold.
        {"coplanar facets folded over a shared side",
         facets({{VERTEX{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {VERTEX{0, 0, 0}, {1, 0, 0}, {0.5f, 0.5f, 0}}}), 1, 0, 0, 0, 0},
        {"facets sharing a corner, crossing beyond it",
         facets({{VERTEX{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {VERTEX{0, 0, 0}, {1, 1, 1}, {1, 1, -1}}}), 2, 0, 1, 0, 0},
        {"facets sharing a corner, touching there only",
         facets({{VERTEX{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {VERTEX{0, 0, 0}, {-1, 0, 1}, {-1, 0, -1}}}), 2, 0, 1, 0, 0},
        {"facets sharing a side, bent", facets({{VERTEX{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {VERTEX{1, 0, 0}, {0, 0, 0}, {0, -1, 1}}}),
         1, 0, 0, 0, 0},
        {"corner touching another facet's inside",
         facets({{VERTEX{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {VERTEX{0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {1, 0.5f, 1}}}), 2, 0, 0, 1, 0},
    };
    for (const CASE& c : cases) {
        // Each case must give the same figures on one thread and on three.
        for (int threads : {1, 3}) {
            ReportPtr r = Check(c.mesh, threads);
            ASSERT_TRUE(r) << c.name;
            EXPECT_EQ(r->shells, c.shells) << c.name;
            EXPECT_EQ(r->defects[INOUT].count, c.insideOut) << c.name;
            EXPECT_EQ(r->defects[NMVERTEX].count, c.points) << c.name;
            if (c.cross < 0)
                EXPECT_GT(r->defects[CROSS].count, 0) << c.name;
            else
                EXPECT_EQ(r->defects[CROSS].count, c.cross) << c.name;
            EXPECT_EQ(r->defects[OVERLAP].count, c.overlap) << c.name;
        }
    }
}

TEST(MeshReport, PlacesOfShellFaultsAndCrossings) {
    {  // the corner shared by two cubes, on a facet of the first
        // The second cube at (1, 1, 1) touches the first only at that corner.
        ReportPtr r = Check(CubeWith([](TEST_MESH& m) { m.Cube(1, 1, 1); }));
        ASSERT_TRUE(r);
        ASSERT_EQ(r->defects[NMVERTEX].items.size(), 1u);
        const MESH_ITEM& it = r->defects[NMVERTEX].items[0];
        EXPECT_TRUE(it.a.x == 1 && it.a.y == 1 && it.a.z == 1);
        EXPECT_EQ(it.uses, 2);  // fans
        EXPECT_LT(it.facet, 12);
    }
    {  // overlapping shells name their first facets; crossings name both facets
        TEST_MESH m;
        m.Cube(5, 0, 0);
        m.Cube(0, 0, 0);
        // The far cube comes first, so the overlapping pair are facets 12-23 and 24-35. The
        // overlap item names their first facets, and each crossing has one facet in each cube.
        m.Cube(0.5f, 0.5f, 0.5f);
        ReportPtr r = Check(m);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->defects[OVERLAP].items.size(), 1u);
        EXPECT_EQ(r->defects[OVERLAP].items[0].facet, 12);
        EXPECT_EQ(r->defects[OVERLAP].items[0].other, 24);
        for (const MESH_ITEM& it : r->defects[CROSS].items) {
            EXPECT_TRUE(it.facet >= 12 && it.facet < 24) << it.facet;
            EXPECT_TRUE(it.other >= 24) << it.other;
        }
    }
    {  // the inside-out shell by its first facet
        TEST_MESH m;
        m.Cube(0, 0, 0);
        m.Cube(3, 0, 0);
        // Reverses the second cube only.
        for (int t = 12; t < 24; t++) std::swap(m.v[3 * t + 1], m.v[3 * t + 2]);
        ReportPtr r = Check(m);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->defects[INOUT].items.size(), 1u);
        EXPECT_EQ(r->defects[INOUT].items[0].facet, 12);
    }
}

TEST(MeshReport, ShellFigures) {
    TEST_MESH m;
    m.Cube(0, 0, 0, 1);
    m.Cube(3, 0, 0, 2);
    // Area 2 × 1 / 2 = 1.
    m.Add({10, 0, 0}, {12, 0, 0}, {10, 1, 0});  // one open facet
    ReportPtr r = Check(m);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->shellList.size(), 3u);
    const MESH_SHELL &a = r->shellList[0], &b = r->shellList[1], &c = r->shellList[2];
    EXPECT_EQ(a.facets, 12);
    EXPECT_DOUBLE_EQ(a.volume, 1.0);
    EXPECT_DOUBLE_EQ(a.area, 6.0);
    EXPECT_DOUBLE_EQ(b.volume, 8.0);
    EXPECT_DOUBLE_EQ(b.area, 24.0);
    // A cube of side 2 at x = 3 spans x from 3 to 5, with volume 8 and area 6 × 4 = 24.
    EXPECT_EQ(b.lo[0], 3.0f);
    EXPECT_EQ(b.hi[0], 5.0f);
    EXPECT_EQ(b.hi[2], 2.0f);
    EXPECT_TRUE(a.closed && b.closed && a.consistent && !a.insideOut);
    EXPECT_FALSE(c.closed);
    EXPECT_DOUBLE_EQ(c.area, 1.0);
    EXPECT_EQ(c.lo[1], 0.0f);
    EXPECT_EQ(c.hi[1], 1.0f);
    // Turned inside out: the volume turns negative.
    for (int t = 0; t < 12; t++) std::swap(m.v[3 * t + 1], m.v[3 * t + 2]);
    // Reports again with the first cube reversed.
    r = Check(m);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->shellList[0].volume, -1.0);
    EXPECT_TRUE(r->shellList[0].insideOut);
    EXPECT_FALSE(r->shellList[1].insideOut);
}

TEST(MeshReport, ListsAreCappedCountsAreNot) {
    TEST_MESH m;
    // Ten separate facets, 2 apart in x: 30 open sides and 10 shells. Cap 4 keeps only the first
    // four of each list, in facet order.
    for (int k = 0; k < 10; k++) m.Add({float(2 * k), 0, 0}, {float(2 * k + 1), 0, 0}, {float(2 * k), 1, 0});
    ReportPtr r = Check(m, 1, 0, 4);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->defects[MESH_OPEN_EDGES].count, 30);
    EXPECT_EQ(r->defects[MESH_OPEN_EDGES].items.size(), 4u);
    EXPECT_EQ(r->shells, 10);
    EXPECT_EQ(r->shellList.size(), 4u);
    EXPECT_EQ(r->shellList[3].firstFacet, 3);
}

// [SECTION] Tolerance
TEST(MeshReport, ToleranceClosesSmallGapsAndCollapsesTinyFacets) {
    // Corner 7 of the +x face (facets 2, 3) lies 1e-4 off in x.
    TEST_MESH m = CubeWith([](TEST_MESH& k) {
        // Corners 6 to 11 are facets 2 and 3. The corner at (1, 1, 1) moves 1e-4 in x and no
        // longer meets the other faces, adding a point, two edges and four open sides.
        for (int c = 6; c < 12; c++)
            if (k.v[c].x == 1 && k.v[c].y == 1 && k.v[c].z == 1) k.v[c].x = 1.0001f;
    });
    ExpectFigures(Check(m).get(), {12, 9, 20, 1, {4, 0, 0, 0, 0, 0, 0}}, "exact");
    // 1e-5 is below the 1e-4 gap, so nothing changes. 1e-3 spans the gap, and the clean cube's
    // figures return.
    ExpectFigures(Check(m, 1, 1e-5f).get(), {12, 9, 20, 1, {4, 0, 0, 0, 0, 0, 0}}, "tolerance too small");
    ReportPtr r = Check(m, 1, 1e-3f);
    ExpectFigures(r.get(), {12, 8, 18, 1, {0, 0, 0, 0, 0, 0, 0}}, "tolerance closes it");
    EXPECT_EQ(r->tolerance, 1e-3f);
    // A facet whose sides are all shorter than the tolerance becomes a point.
    TEST_MESH tiny;
    // Its sides are 1e-5 and about 1.4e-5, all under 1e-4, so the corners join into one point and
    // the facet becomes degenerate.
    tiny.Add({0, 0, 0}, {1e-5f, 0, 0}, {0, 1e-5f, 0});
    ExpectFigures(Check(tiny, 1, 1e-4f).get(), {1, 1, 0, 0, {0, 0, 0, 1, 0, 0, 0}}, "tiny facet");
}

// [SECTION] Joins, objects, threads
TEST(MeshReport, UsesAGivenJoinOrAnObject) {
    TEST_MESH m = CubeWith([](TEST_MESH& k) { k.marks[5] = MARK_REMOVED; });
    const MESH_OPTIONS tol{1e-6f, 1, 0};
    // The join covers all 12 facets, but the report still applies the marks and leaves facet 5
    // out.
    MESH_JOIN* j = NewMeshJoin(m.v.data(), m.tris(), &tol);
    ASSERT_NE(j, nullptr);
    MESH_INPUT in = m.Input();
    ReportPtr r(NewMeshReport(&in, j, nullptr));
    ExpectFigures(r.get(), {11, 8, 18, 1, {3, 0, 0, 0, 0, 0, 0}}, "given join");
    EXPECT_EQ(r->tolerance, 1e-6f);  // the join's, not the options
    // Once its corners are released, the join can no longer serve a report. It is freed only after
    // that check.
    ReleaseMeshCorners(j);
    EXPECT_EQ(NewMeshReport(&in, j, nullptr), nullptr);  // the corners are needed
    FreeMeshJoin(j);
    // Only the first 11 facets are read, and one of them is removed, leaving 10.
    in.triangles = 11;
    r.reset(NewMeshReport(&in, nullptr, nullptr));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->facets, 10);
    EXPECT_EQ(NewMeshReport(nullptr, nullptr, nullptr), nullptr);

    STL_OBJ* obj = NewSTLObj();
    ASSERT_NE(obj, nullptr);
    obj->vertices = m.v;
    obj->normals = m.n;
    obj->marks = m.marks;
    ReportPtr o(NewMeshReportOfObject(obj, nullptr));
    ExpectFigures(o.get(), {11, 8, 18, 1, {3, 0, 0, 0, 0, 0, 0}}, "object");
    obj->marks.clear();  // short mark arrays count as unmarked
    o.reset(NewMeshReportOfObject(obj, nullptr));
    ExpectFigures(o.get(), {12, 8, 18, 1, {0, 0, 0, 0, 0, 0, 0}}, "object without marks");
    FreeSTLObj(obj);
    EXPECT_EQ(NewMeshReportOfObject(nullptr, nullptr), nullptr);
    // FreeMeshReport accepts null, and MeshDefectName returns null past the last kind.
    FreeMeshReport(nullptr);
    EXPECT_STREQ(MeshDefectName(MESH_OPEN_EDGES), "open edges");
    EXPECT_EQ(MeshDefectName(MESH_DEFECT_KINDS), nullptr);
}

// Doubles and points are compared with memcmp, so the two reports must match bit for bit, not
// merely compare equal.
void ExpectSameReport(const MESH_REPORT* a, const MESH_REPORT* b, const std::string& name) {
    ASSERT_TRUE(a && b) << name;
    EXPECT_EQ(a->facets, b->facets) << name;
    EXPECT_EQ(a->points, b->points) << name;
    EXPECT_EQ(a->edges, b->edges) << name;
    EXPECT_EQ(a->shells, b->shells) << name;
    ASSERT_EQ(a->shellList.size(), b->shellList.size()) << name;
    for (size_t i = 0; i < a->shellList.size(); i++) {
        EXPECT_EQ(a->shellList[i].firstFacet, b->shellList[i].firstFacet) << name;
        EXPECT_EQ(a->shellList[i].facets, b->shellList[i].facets) << name;
        EXPECT_EQ(0, memcmp(&a->shellList[i].volume, &b->shellList[i].volume, sizeof(double))) << name;
        EXPECT_EQ(0, memcmp(&a->shellList[i].area, &b->shellList[i].area, sizeof(double))) << name;
        EXPECT_EQ(0, memcmp(a->shellList[i].lo, b->shellList[i].lo, sizeof a->shellList[i].lo)) << name;
        EXPECT_EQ(0, memcmp(a->shellList[i].hi, b->shellList[i].hi, sizeof a->shellList[i].hi)) << name;
        EXPECT_EQ(a->shellList[i].closed, b->shellList[i].closed) << name;
        EXPECT_EQ(a->shellList[i].insideOut, b->shellList[i].insideOut) << name;
    }
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) {
        const MESH_LIST &x = a->defects[k], &y = b->defects[k];
        EXPECT_EQ(x.count, y.count) << name << " " << MeshDefectName(k);
        ASSERT_EQ(x.items.size(), y.items.size()) << name << " " << MeshDefectName(k);
        for (size_t i = 0; i < x.items.size(); i++) {
            EXPECT_EQ(x.items[i].facet, y.items[i].facet) << name << " " << MeshDefectName(k) << " " << i;
            EXPECT_EQ(x.items[i].other, y.items[i].other) << name << " " << MeshDefectName(k) << " " << i;
            EXPECT_EQ(x.items[i].uses, y.items[i].uses) << name << " " << MeshDefectName(k) << " " << i;
            EXPECT_EQ(0, memcmp(&x.items[i].a, &y.items[i].a, sizeof(VERTEX)));
            EXPECT_EQ(0, memcmp(&x.items[i].b, &y.items[i].b, sizeof(VERTEX)));
        }
    }
}

// Many separate pieces and every defect kind, in a mesh big enough to be split.
TEST(MeshReport, ResultDoesNotDependOnThreadCount) {
    TEST_MESH m;
    m.Torus(120, 60);
    // 800 unit cubes on a 40 × 20 grid of spacing 3, so they stay apart.
    for (int k = 0; k < 800; k++) m.Cube(200 + 3 * float(k % 40), 3 * float(k / 40), 0);
    for (int t = m.tris() - 120; t < m.tris(); t++) std::swap(m.v[3 * t + 1], m.v[3 * t + 2]);  // 10 inside out
    // Each cube sits 0.5 off grid cube 2k in every axis, so each pair overlaps and crosses.
    for (int k = 0; k < 30; k++) m.Cube(200.5f + 6 * float(k), 0.5f, 0.5f);  // overlapping, crossing
    // (201 + 6k, 4, 1) is the top corner of grid cube 2k in row y = 3.
    for (int k = 0; k < 10; k++) m.Cube(201 + 6 * float(k), 4, 1);           // sharing a corner
    // Half-size cubes inside grid row y = 30 (k / 40 = 10).
    for (int k = 0; k < 5; k++) m.Cube(200.25f + 3 * float(k), 30.25f, 0.25f, 0.5f);  // nested
    m.Repeat(100, 1, 2, 0);
    m.Repeat(100, 0, 2, 1);
    // Single reversed facets give flipped edges.
    for (int t = 500; t < 20000; t += 1000) std::swap(m.v[3 * t + 1], m.v[3 * t + 2]);
    for (int t = 7; t < m.tris(); t += 501) m.marks[t] = MARK_REMOVED;
    // A NaN corner gives a non-finite facet. Below, a repeated corner and three collinear corners
    // give degenerate facets.
    m.v[3 * 4000].z = kNaN;
    m.v[3 * 4100 + 2] = m.v[3 * 4100];
    m.Add({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    uint64_t s = 99;
    // Fisher-Yates shuffle of whole facets from a fixed-seed generator, so every run sees the same
    // mesh. Vertices, normals and marks move together, and r lies in [0, t].
    for (int32_t t = m.tris() - 1; t > 0; t--) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        int32_t r = int32_t((s >> 33) % uint64_t(t + 1));
        for (int k = 0; k < 3; k++) std::swap(m.v[3 * t + k], m.v[3 * r + k]);
        std::swap(m.n[t], m.n[r]);
        std::swap(m.marks[t], m.marks[r]);
    }
    // Both an exact and a tolerant join. Cap 500 must cut the lists at the same items for every
    // thread count.
    for (float tol : {0.0f, 0.01f}) {
        ReportPtr one = Check(m, 1, tol, 500);
        ASSERT_TRUE(one);
        EXPECT_GT(one->shells, 800);
        // Every defect kind is present, so every list is compared.
        for (int k = 0; k < MESH_DEFECT_KINDS; k++) EXPECT_GT(one->defects[k].count, 0) << MeshDefectName(k);
        for (int threads : {2, 3, 8}) {
            ReportPtr r = Check(m, threads, tol, 500);
            ExpectSameReport(one.get(), r.get(), "threads " + std::to_string(threads));
        }
    }
}

// [SECTION] Clean parts
// What a technician loads most: closed, consistent parts report nothing, and the
// finer the part the more chances a join or a shell count has to go wrong.
TEST(MeshReport, ShippedPartAndAMillionFacetSphereHaveNoDefects) {
    // Any error reported while loading fails the test. The handler is reset right after.
    EMF_SetErrorHandler([](int, const char* msg, const char* where, int) {
        ADD_FAILURE() << where << ": " << msg;
    });
    STL_OBJ* part = LoadSTLobject(nullptr, KELMO_SOURCE_DIR "/samples/part.stl", KELMO_SOURCE_DIR "/samples", nullptr);
    EMF_SetErrorHandler(nullptr);
    ASSERT_NE(part, nullptr);
    TEST_MESH sphere;
    sphere.Icosphere(8, 40.0);  // 1,310,720 facets
    ASSERT_EQ(sphere.tris(), 1310720);
    for (int threads : {1, 2}) {
        MESH_OPTIONS opt{0, threads, 0};
        ReportPtr r(NewMeshReportOfObject(part, &opt));
        ASSERT_TRUE(r);
        // Each of the part's facets must be counted.
        EXPECT_EQ(r->facets, part->triangleCount());
        EXPECT_EQ(r->shells, 1);
        EXPECT_EQ(r->defectTotal(), 0) << "samples/part.stl, threads " << threads;

        ReportPtr s = Check(sphere, threads);
        // Euler: a closed sphere of F facets has F / 2 + 2 points and 3 F / 2 edges.
        ExpectFigures(s.get(), {1310720, 1310720 / 2 + 2, 1310720 * 3 / 2, 1, {0, 0, 0, 0, 0, 0, 0}},
                      "sphere, threads " + std::to_string(threads));
    }
    FreeSTLObj(part);
}

// [SECTION] Real-world files
// Runs the check over the collected files. Where the figures can be compared with
// admesh's exact check (open edges = its disconnected edges, shells = its parts with
// -d), they agree; multibody.stl holds a body whose facets turn against each other.
TEST(MeshReport, RealFiles) {
    // The environment variable overrides the built-in path when it is set and not empty.
    const char* env = getenv("KELMO_TESTDATA_DIR");  // a tree checked out elsewhere
    const std::string dir = std::string(env && *env ? env : KELMO_TESTDATA_DIR) + "/stl";
    DIR* d = opendir(dir.c_str());
    // A missing folder skips the test instead of failing it.
    if (!d) GTEST_SKIP() << "no " << dir;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && (n.substr(n.size() - 4) == ".stl" || n.substr(n.size() - 4) == ".STL"))
            names.push_back(n);
    }
    closedir(d);
    // Sorted so files load in the same order on every system.
    std::sort(names.begin(), names.end());
    struct KNOWN {
        const char* name;
        int64_t open, flipped;
        int32_t shells;
    } known[] = {
        {"unit_cube.STL", 0, 0, 1},      {"7_8ths_cube.stl", 0, 0, 1}, {"1002_tray_bottom.STL", 0, 0, 1},
        {"angle_block.STL", 166, 0, 1}, {"teapot.stl", 64, 0, 4},     {"multibody.stl", 0, 12, 2},
    };
    // Silences the errors the broken files report. The handler is restored at the end.
    EMF_SetErrorHandler([](int, const char*, const char*, int) {});  // the broken files report
    int checked = 0, compared = 0;
    for (const std::string& n : names) {
        // The reader insists on a lower-case ".stl": a link in the test's folder provides it.
        const std::string link = std::string(KELMO_TEST_OUT_DIR) + "/" + n.substr(0, n.size() - 4) + ".stl";
        // Removing a link left from an earlier run lets symlink succeed.
        unlink(link.c_str());
        ASSERT_EQ(symlink((dir + "/" + n).c_str(), link.c_str()), 0) << link;
        STL_OBJ* obj = LoadSTLobject(nullptr, link.c_str(), KELMO_TEST_OUT_DIR, nullptr);
        // Files the reader rejects are neither checked nor counted.
        if (!obj) continue;
        checked++;
        for (int threads : {1, 2}) {
            MESH_OPTIONS opt{0, threads, 0};
            ReportPtr r(NewMeshReportOfObject(obj, &opt));
            ASSERT_TRUE(r) << n;
            EXPECT_EQ(r->facets, obj->triangleCount()) << n;
            for (const KNOWN& k : known) {
                if (n != k.name) continue;
                // Counted on the single-thread pass only, so each known file adds one.
                compared += threads == 1;
                EXPECT_EQ(r->defects[MESH_OPEN_EDGES].count, k.open) << n;
                EXPECT_EQ(r->defects[MESH_FLIPPED_EDGES].count, k.flipped) << n;
                EXPECT_EQ(r->defects[MESH_NONMANIFOLD_EDGES].count, 0) << n;
                EXPECT_EQ(r->shells, k.shells) << n;
            }
        }
        FreeSTLObj(obj);
    }
    EMF_SetErrorHandler(nullptr);
    EXPECT_GE(checked, 6);
    // All six known files must have been found and loaded.
    EXPECT_EQ(compared, 6);
}

}  // namespace
