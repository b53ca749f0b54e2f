// Mesh repair: broken unit cubes repaired to a clean report and the intact volume,
// with the counts of what was done; what the repair leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/stlobj.h"
#include "mesh/mesh.h"
#include "mesh/repair.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

struct ReportFree {
    void operator()(MESH_REPORT* r) const { FreeMeshReport(r); }
};

TEST_MESH BrokenCube(const std::function<void(TEST_MESH&)>& change) {
    TEST_MESH m;
    m.Cube();
    change(m);
    return m;
}

void Erase(TEST_MESH& m, int t) {
    m.v.erase(m.v.begin() + 3 * t, m.v.begin() + 3 * t + 3);
    m.n.erase(m.n.begin() + t);
    m.marks.erase(m.marks.begin() + t);
}

// The counts a case expects (the rest 0).
struct COUNTS {
    int64_t stitched;
    int32_t degenerate, duplicate, flipped, turned, holes, added, shellsDropped;
};

struct REPAIRED {
    MESH_REPAIR_RESULT r;
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
};

REPAIRED Repaired(const TEST_MESH& m, float tolerance, int dropUnder) {
    REPAIRED out{};
    const MESH_REPAIR_OPTIONS opt{tolerance, dropUnder, 1};
    EXPECT_EQ(MeshRepair(m.v.data(), m.tris(), m.marks.data(), m.marks.size(), &opt, &out.v, &out.n, &out.r), 0);
    return out;
}

double Volume(const std::vector<VERTEX>& v) {
    double s = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) s += CalcTriVolume(&v[i]);
    return s;
}

TEST(MeshRepair, BrokenCubesComeBackClean) {
    const float kOff = 4e-5f;
    struct CASE {
        const char* name;
        TEST_MESH mesh;
        float tolerance;
        int dropUnder;
        COUNTS want;
        bool volumeKept;  // false: a bent hole may be closed across the cube
    } cases[] = {
        {"intact", BrokenCube([](TEST_MESH&) {}), 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"missing one facet", BrokenCube([](TEST_MESH& m) { Erase(m, 5); }), 0, 0, {0, 0, 0, 0, 0, 1, 1, 0}, true},
        {"one reversed facet", BrokenCube([](TEST_MESH& m) { std::swap(m.v[3 * 3 + 1], m.v[3 * 3 + 2]); }), 0, 0,
         {0, 0, 0, 1, 0, 0, 0, 0}, true},
        {"duplicated facets", BrokenCube([](TEST_MESH& m) { m.Repeat(0, 0, 1, 2), m.Repeat(4, 1, 0, 2); }), 0, 0,
         {0, 0, 2, 0, 0, 0, 0, 0}, true},
        {"inside-out", BrokenCube([](TEST_MESH& m) {
             for (int t = 0; t < 12; t++) std::swap(m.v[3 * t + 1], m.v[3 * t + 2]);
         }),
         0, 0, {0, 0, 0, 0, 1, 0, 0, 0}, true},
        {"corners off by less than the tolerance", BrokenCube([&](TEST_MESH& m) {
             // The corner (1, 1, 1) in facets 6 to 11: its first use (facet 2) stays exact.
             for (size_t i = 18; i < m.v.size(); i++)
                 if (m.v[i].x == 1 && m.v[i].y == 1 && m.v[i].z == 1) m.v[i].x += kOff, m.v[i].y -= kOff;
         }),
         1e-4f, 0, {4, 0, 0, 0, 0, 0, 0, 0}, true},
        {"square hole of two missing facets", BrokenCube([](TEST_MESH& m) { Erase(m, 11), Erase(m, 10); }), 0, 0,
         {0, 0, 0, 0, 0, 1, 2, 0}, true},
        {"two holes touching at a corner", BrokenCube([](TEST_MESH& m) { Erase(m, 8), Erase(m, 6); }), 0, 0,
         {0, 0, 0, 0, 0, 2, 2, 0}, true},
        {"bent hole across an edge", BrokenCube([](TEST_MESH& m) { Erase(m, 5), Erase(m, 0); }), 0, 0,
         {0, 0, 0, 0, 0, 1, 2, 0}, false},
        {"small stray shell", BrokenCube([](TEST_MESH& m) { m.Add({5, 5, 5}, {6, 5, 5}, {5, 6, 5}); }), 0, 2,
         {0, 0, 0, 0, 0, 0, 0, 1}, true},
        {"degenerate facets and a removed one", BrokenCube([](TEST_MESH& m) {
             m.Add({0, 0, 0}, {0, 0, 0}, {1, 0, 0});  // repeated corner
             m.Add({0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0});  // no area
             m.Add({7, 7, 7}, {8, 7, 7}, {7, 8, 7});
             m.marks.back() = MARK_REMOVED;
         }),
         0, 0, {0, 2, 0, 0, 0, 0, 0, 0}, true},
        {"reversed facet, inside-out and a hole", BrokenCube([](TEST_MESH& m) {
             for (int t = 0; t < 12; t++) std::swap(m.v[3 * t + 1], m.v[3 * t + 2]);
             std::swap(m.v[3 * 7 + 1], m.v[3 * 7 + 2]);
             Erase(m, 2);
         }),
         0, 0, {0, 0, 0, 1, 1, 1, 1, 0}, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const REPAIRED out = Repaired(c.mesh, c.tolerance, c.dropUnder);
        const MESH_REPAIR_RESULT& r = out.r;
        EXPECT_EQ(r.cornersStitched, c.want.stitched);
        EXPECT_EQ(r.degenerateDropped, c.want.degenerate);
        EXPECT_EQ(r.duplicateDropped, c.want.duplicate);
        EXPECT_EQ(r.facetsFlipped, c.want.flipped);
        EXPECT_EQ(r.shellsTurned, c.want.turned);
        EXPECT_EQ(r.holesFilled, c.want.holes);
        EXPECT_EQ(r.facetsAdded, c.want.added);
        EXPECT_EQ(r.shellsDropped, c.want.shellsDropped);
        EXPECT_EQ(r.holesFanned, 0);
        EXPECT_EQ(r.facetsOut, 12);
        EXPECT_EQ(r.remainingTotal(), 0);

        // The result checked afresh, exactly joined, with its normals.
        const MESH_INPUT in{out.v.data(), int32_t(out.v.size() / 3), out.n.data(), out.n.size(), nullptr, 0};
        const MESH_OPTIONS exact{0, 1, 0};
        std::unique_ptr<MESH_REPORT, ReportFree> rep(NewMeshReport(&in, nullptr, &exact));
        ASSERT_NE(rep, nullptr);
        EXPECT_EQ(rep->defectTotal(), 0);
        EXPECT_EQ(rep->shells, 1);
        const double vol = Volume(out.v);
        if (c.volumeKept)
            EXPECT_NEAR(vol, 1.0, 1e-3);
        else
            EXPECT_GT(vol, 0.0);
        // No corner moved farther than the tolerance from an input corner.
        for (const VERTEX& p : out.v) {
            double best = INFINITY;  // nearest input corner
            for (const VERTEX& q : c.mesh.v) best = std::min(best, std::hypot(double(p.x) - q.x, double(p.y) - q.y, double(p.z) - q.z));
            EXPECT_LE(best, double(c.tolerance)) << p.x << " " << p.y << " " << p.z;
        }
    }
}

// Non-manifold edges and a lone facet stay as they are, and a fill never makes an edge
// non-manifold; every closed shell is turned outward on its own.
TEST(MeshRepair, LeavesWhatItCannotMend) {
    {
        SCOPED_TRACE("fin on an edge: non-manifold, open");
        TEST_MESH m;
        m.Cube();
        m.Add({0, 0, 0}, {0, 1, 0}, {-1, 0.5f, 0.5f});  // a third facet on the edge (0,0,0)-(0,1,0)
        const REPAIRED out = Repaired(m, 0, 0);
        EXPECT_EQ(out.r.holesFilled, 0);
        EXPECT_EQ(out.r.facetsOut, 13);
        EXPECT_EQ(out.r.remaining[MESH_NONMANIFOLD_EDGES], 1);
        EXPECT_EQ(out.r.remaining[MESH_OPEN_EDGES], 2);
    }
    for (int diagonal = 0; diagonal < 2; diagonal++) {
        // The top face gone, and a lone fin standing on one of its diagonals: a fill
        // across that diagonal would give it a third facet.
        SCOPED_TRACE(diagonal ? "fin on the diagonal (1,0,1)-(0,1,1)" : "fin on the diagonal (0,0,1)-(1,1,1)");
        TEST_MESH m;
        m.Cube();
        Erase(m, 11), Erase(m, 10);
        const VERTEX top = {0.5f, 0.5f, 3};
        if (diagonal)
            m.Add({1, 0, 1}, {0, 1, 1}, top);
        else
            m.Add({0, 0, 1}, {1, 1, 1}, top);
        const REPAIRED out = Repaired(m, 0, 0);
        EXPECT_EQ(out.r.remaining[MESH_NONMANIFOLD_EDGES], 0);
        EXPECT_EQ(out.r.remaining[MESH_DUPLICATE_FACETS], 0);
    }
    {
        SCOPED_TRACE("two cubes, one inside-out; a stray facet kept without drop-shells-under");
        TEST_MESH m;
        m.Cube();
        m.Cube(3, 0, 0, 2);
        for (int t = 12; t < 24; t++) std::swap(m.v[3 * t + 1], m.v[3 * t + 2]);
        m.Add({9, 9, 9}, {10, 9, 9}, {9, 10, 9});
        const REPAIRED out = Repaired(m, 0, 0);
        EXPECT_EQ(out.r.shellsTurned, 1);
        EXPECT_EQ(out.r.shellsDropped, 0);
        // The stray facet's loop would be filled by its own back: left open.
        EXPECT_EQ(out.r.holesFilled, 0);
        EXPECT_EQ(out.r.remaining[MESH_OPEN_EDGES], 3);
        EXPECT_EQ(out.r.remainingTotal(), 3);
        ASSERT_EQ(out.v.size(), 3u * 25);  // in input order: the stray facet last
        EXPECT_NEAR(Volume(std::vector<VERTEX>(out.v.begin(), out.v.end() - 3)), 1.0 + 8.0, 1e-3);
    }
}

// A closed cylinder of n sides without its top cap: an n-point round hole, clipped to
// n - 2 facets wound like the rest, the volume of the intact cylinder.
TEST(MeshRepair, FillsAWideRoundHole) {
    const int n = 96;
    TEST_MESH m;
    auto rim = [&](int i, float z) {
        const double a = 2 * M_PI * (i % n) / n;
        return VERTEX{float(10 * std::cos(a)), float(10 * std::sin(a)), z};
    };
    double intact = 0;
    for (int i = 0; i < n; i++) {
        m.Add(rim(i, 0), rim(i + 1, 0), rim(i + 1, 5));
        m.Add(rim(i, 0), rim(i + 1, 5), rim(i, 5));
        m.Add(VERTEX{0, 0, 0}, rim(i + 1, 0), rim(i, 0));  // bottom cap, outward (down)
        const VERTEX top[3] = {VERTEX{0, 0, 5}, rim(i, 5), rim(i + 1, 5)};
        intact += CalcTriVolume(top);
    }
    intact += Volume(m.v);
    const REPAIRED out = Repaired(m, 0, 0);
    EXPECT_EQ(out.r.holesFilled, 1);
    EXPECT_EQ(out.r.holesFanned, 0);
    EXPECT_EQ(out.r.facetsAdded, n - 2);
    EXPECT_EQ(out.r.shellsTurned, 0);
    EXPECT_EQ(out.r.remainingTotal(), 0);
    EXPECT_NEAR(Volume(out.v), intact, 1e-3 * intact);
}

// The figures on both sides are what a fresh exact report of the input (with its
// marks) and of the result give, also where crossing facets are kept, dropped as
// duplicates, turned over or added by a fill (the exact repair finds them in one search).
TEST(MeshRepair, FiguresBeforeAndAfterAreTheReports) {
    auto crossing = [](TEST_MESH& m) {
        m.Cube();
        Erase(m, 5);                          // a hole in the -y face
        m.Cube(0.5f, 0.5f, 0.5f);             // a second cube through the first
        std::swap(m.v[3 * 14 + 1], m.v[3 * 14 + 2]);  // one of its facets reversed
        m.Repeat(13, 1, 2, 0);                // and one repeated (it crosses the first cube)
        m.Add({0.3f, -0.5f, 0.3f}, {0.3f, 0.5f, 0.3f}, {0.7f, 0.5f, 0.6f});  // through the hole's fill
    };
    struct CASE {
        const char* name;
        float tolerance;
        int removed;  // facet marked removed, -1 none
    } cases[] = {{"exact", 0, -1}, {"exact, a facet removed", 0, 12}, {"with a tolerance", 1e-4f, 12}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TEST_MESH m;
        crossing(m);
        if (c.removed >= 0) m.marks[size_t(c.removed)] = MARK_REMOVED;
        const REPAIRED out = Repaired(m, c.tolerance, 0);
        const MESH_OPTIONS exact{0, 1, 0};
        MESH_INPUT in = m.Input();
        in.normals = nullptr, in.normalCount = 0;  // MeshRepair takes no stored normals
        std::unique_ptr<MESH_REPORT, ReportFree> before(NewMeshReport(&in, nullptr, &exact));
        const MESH_INPUT res{out.v.data(), int32_t(out.v.size() / 3), out.n.data(), out.n.size(), nullptr, 0};
        std::unique_ptr<MESH_REPORT, ReportFree> after(NewMeshReport(&res, nullptr, &exact));
        ASSERT_TRUE(before && after);
        EXPECT_EQ(out.r.facetsIn, before->facets);
        EXPECT_EQ(out.r.shellsIn, before->shells);
        EXPECT_EQ(out.r.facetsOut, after->facets);
        EXPECT_EQ(out.r.shellsOut, after->shells);
        for (int k = 0; k < MESH_DEFECT_KINDS; k++) {
            SCOPED_TRACE(MeshDefectName(k));
            EXPECT_EQ(out.r.found[k], before->defects[k].count);
            EXPECT_EQ(out.r.remaining[k], after->defects[k].count);
        }
        EXPECT_EQ(out.r.foundTotal(), before->defectTotal());
        // The case does what it is for: crossings on both sides, some of them the fill's.
        EXPECT_EQ(out.r.duplicateDropped, 1);
        EXPECT_GE(out.r.holesFilled, 1);
        EXPECT_GT(out.r.found[MESH_INTERSECTING_FACETS], 0);
        EXPECT_GT(out.r.remaining[MESH_INTERSECTING_FACETS], 0);
    }
}

// A part big enough to be split over threads repairs to the same bytes and counts on
// any number of them.
TEST(MeshRepair, ResultDoesNotDependOnThreadCount) {
    TEST_MESH m;
    m.Torus(160, 70);
    for (int t = m.tris() - 1; t >= 0; t -= 41) Erase(m, t);       // holes
    for (int t = 5; t < m.tris(); t += 67) std::swap(m.v[3 * t + 1], m.v[3 * t + 2]);  // reversed
    for (int t = 9; t < 2000; t += 97) m.Repeat(t, 1, 2, 0);         // duplicates
    m.Add({0, 0, -20}, {60, 0, 20}, {0, 5, 0});                      // through the part
    auto run = [&](int threads) {
        REPAIRED out{};
        const MESH_REPAIR_OPTIONS opt{0, 0, threads};
        EXPECT_EQ(MeshRepair(m.v.data(), m.tris(), m.marks.data(), m.marks.size(), &opt, &out.v, &out.n, &out.r), 0);
        return out;
    };
    const REPAIRED one = run(1);
    EXPECT_GT(one.r.holesFilled, 0);
    EXPECT_GT(one.r.facetsFlipped, 0);
    EXPECT_GT(one.r.found[MESH_INTERSECTING_FACETS], 0);
    for (int threads : {2, 3}) {
        SCOPED_TRACE(threads);
        const REPAIRED r = run(threads);
        ASSERT_EQ(r.v.size(), one.v.size());
        EXPECT_EQ(0, memcmp(r.v.data(), one.v.data(), sizeof(VERTEX) * r.v.size()));
        EXPECT_EQ(MeshRepairActionLines(r.r), MeshRepairActionLines(one.r));
        EXPECT_EQ(r.r.shellsIn, one.r.shellsIn);
        EXPECT_EQ(r.r.shellsOut, one.r.shellsOut);
        for (int k = 0; k < MESH_DEFECT_KINDS; k++) {
            EXPECT_EQ(r.r.found[k], one.r.found[k]) << MeshDefectName(k);
            EXPECT_EQ(r.r.remaining[k], one.r.remaining[k]) << MeshDefectName(k);
        }
    }
}

TEST(MeshRepair, ActionLinesNameWhatWasDone) {
    MESH_REPAIR_RESULT r{};
    EXPECT_TRUE(MeshRepairActionLines(r).empty());
    r.holesFilled = 1, r.facetsAdded = 2, r.duplicateDropped = 3;
    const std::vector<std::string> lines = MeshRepairActionLines(r);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "3 duplicate facets dropped");
    EXPECT_EQ(lines[1], "1 hole filled (2 facets added)");
}

}  // namespace

