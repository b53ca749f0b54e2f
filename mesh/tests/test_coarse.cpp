// Coarse levels by vertex clustering: fewer facets that still hold the shape to about a
// cell, outward where the part was, without the facets hidden or broken.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "formats/tests/icosphere.h"
#include "mesh/coarse.h"

namespace {

double Len(const VERTEX& p) { return std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z); }

TEST(Coarse, SphereKeepsItsShapeToACellAndFacesOutward) {
    const double r = 10.0;
    const std::vector<VERTEX> v = Icosphere(6, r);  // 81920 facets
    const int32_t n = int32_t(v.size() / 3);
    struct Case {
        int resolution;
        double maxShare;  // of the input's facets at most
    } cases[] = {{256, 1.0}, {96, 0.8}, {40, 0.2}, {8, 0.01}};
    int32_t before = n + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        COARSE_MESH m;
        ClusterMesh(v.data(), nullptr, 0, n, c.resolution, &m);
        ASSERT_GT(m.triangleCount(), 0);
        EXPECT_LE(m.triangleCount(), c.maxShare * n);
        EXPECT_LT(m.triangleCount(), before);  // coarser grid, fewer facets
        before = m.triangleCount();
        ASSERT_EQ(m.normals.size(), size_t(m.triangleCount()));
        const double cell = 2 * r / c.resolution * std::sqrt(3.0);
        double reach = 0;
        int outward = 0;
        for (int32_t t = 0; t < m.triangleCount(); t++) {
            const VERTEX* p = &m.vertices[3 * size_t(t)];
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(Len(p[k]), r, cell);
                reach = std::max(reach, std::fabs(double(p[k].x)));
            }
            const NORMAL& nm = m.normals[size_t(t)];
            const double d = nm.x * (p[0].x + p[1].x + p[2].x) + nm.y * (p[0].y + p[1].y + p[2].y) +
                             nm.z * (p[0].z + p[1].z + p[2].z);
            outward += d > 0;
        }
        EXPECT_GT(reach, r - cell);  // the silhouette reaches out to the sphere
        EXPECT_GE(outward, 0.99 * m.triangleCount());
        // Nearly closed still (clustering leaves a few sides shared by one facet or by
        // more than two): about 3/2 edges per facet, each between two of the facets'
        // points and listed once.
        EXPECT_NEAR(double(m.edges.size()) / (3.0 * m.triangleCount()), 1.0, 0.02);
        std::set<std::pair<uint32_t, uint32_t>> seen;
        for (size_t e = 0; e + 1 < m.edges.size(); e += 2) {
            ASSERT_LT(std::max(m.edges[e], m.edges[e + 1]), m.points.size());
            EXPECT_TRUE(seen.insert({std::min(m.edges[e], m.edges[e + 1]), std::max(m.edges[e], m.edges[e + 1])}).second);
        }
    }
}

TEST(Coarse, HiddenFacetsAndBrokenCornersAreLeftOut) {
    const double r = 10.0;
    std::vector<VERTEX> v = Icosphere(5, r);
    int32_t n = int32_t(v.size() / 3);
    std::vector<uint8_t> marks(size_t(n), 0);
    for (int32_t t = 0; t < n; t++)
        if (v[3 * size_t(t)].z > 0 && v[3 * size_t(t) + 1].z > 0 && v[3 * size_t(t) + 2].z > 0) marks[size_t(t)] = 0x2;
    // A facet with a corner at NaN and one far out with an infinite corner.
    v.insert(v.end(), {{0, 0, 0}, {NAN, 1, 1}, {1, 0, 0}, {1e3f, 0, 0}, {INFINITY, 0, 0}, {0, 1e3f, 0}});
    marks.insert(marks.end(), {0, 0});
    n += 2;
    COARSE_MESH m;
    ClusterMesh(v.data(), marks.data(), 0x2, n, 64, &m);
    ASSERT_GT(m.triangleCount(), 0);
    const double cell = 2 * r / 64 * std::sqrt(3.0);
    for (const VERTEX& p : m.vertices) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_LE(p.z, cell);  // the upper half was removed
        EXPECT_NEAR(Len(p), r, cell);  // the grid spans the sphere, not the far corners
    }
    // Without the marks the upper half is there.
    ClusterMesh(v.data(), nullptr, 0, n, 64, &m);
    float top = -1;
    for (const VERTEX& p : m.vertices) top = std::max(top, p.z);
    EXPECT_GT(top, r - cell);
}

}  // namespace
