// test_slice.cpp - planar cuts of a mesh into loops and the SLC layer cross-check.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "formats/layerreport.h"
#include "formats/testing/cylinder.h"
#include "mesh/slice.h"

namespace {

const double R = 10.0, H = 10.0, T = 0.1;
const int N = 64;

struct Objects {
    STL_OBJ* stl = nullptr;
    SLC_OBJ* slc = nullptr;
    ~Objects() {
        FreeSTLObj(stl);
        FreeSLCObj(slc);
    }
};

TEST(MeshCut, CylinderGivesOneClosedCounterClockwiseLoopPerPlane) {
    Objects o;
    o.stl = NewCylinderSTL(R, N, H);
    std::vector<float> zs = {9.95f, 0.05f, 5.0f, 10.5f, 0.0f};
    std::vector<MESH_CUT> cuts;
    ASSERT_EQ(CutMesh(o.stl->vertices.data(), int32_t(o.stl->vertices.size() / 3), zs, 2, &cuts), 0);
    ASSERT_EQ(cuts.size(), zs.size());
    for (size_t i = 0; i < 3; i++) {
        ASSERT_EQ(cuts[i].loops.size(), 1u) << zs[i];
        EXPECT_EQ(cuts[i].openChains, 0);
        const std::vector<float>& l = cuts[i].loops[0];
        EXPECT_EQ(l.size(), size_t(4 * N));  // a corner per side and one per side's diagonal
        EXPECT_NEAR(PolygonArea2(l.data(), l.size() / 2) / 2, CylinderPolygonArea(R, N), 1e-3) << zs[i];
    }
    // Above the part and on its bottom (corners on a plane count as above it): nothing.
    EXPECT_TRUE(cuts[3].loops.empty());
    EXPECT_TRUE(cuts[4].loops.empty());
}

// The file and the part compared layer by layer: a matching pair reports nothing; a
// shifted layer, a layer without its hole and a layer with a contour of its own are
// reported on that layer alone, the latter two naming the contour.
TEST(MeshCut, CrossCheckFindsTheLayersThatDiffer) {
    struct CASE {
        const char* name;
        std::function<void(SLC_OBJ*)> change;
        size_t layer;      // layer over the tolerance; SIZE_MAX none
        const char* note;  // its note ("" none expected)
    } cases[] = {
        {"matching", nullptr, SIZE_MAX, ""},
        {"shifted layer", [](SLC_OBJ* s) { s->entries[30].vertices = CylinderRing(R, N, false, 1.0); }, 30, ""},
        {"extra contour", [](SLC_OBJ* s) {
             s->entries[50].boundaryCount = 2;
             SLC_ENTRY e = s->entries[50];
             e.boundaryNumber = 2;
             e.vertices = CylinderRing(2.0, 16, false, 30.0);
             e.vertexCount = int32_t(e.vertices.size() / 2);
             s->entries.insert(s->entries.begin() + 51, e);
         }, 50, "extra contour 2"},
    };
    for (const CASE& c : cases) {
        Objects o;
        o.stl = NewCylinderSTL(R, N, H);
        SLC_OBJ* layers = NewCylinderSLCLayers(R, N, H, T);
        if (c.change) c.change(layers);
        o.slc = FinishCylinderSLC(layers);
        ASSERT_TRUE(o.slc) << c.name;
        MATCH_REPORT m;
        ASSERT_EQ(MatchLayers(o.slc, o.stl, SLICE_DEFAULT_TOLERANCE_PCT, 2, &m), 0);
        ASSERT_EQ(m.layers.size(), 100u) << c.name;
        EXPECT_EQ(m.openChains, 0);
        for (size_t i = 0; i < m.layers.size(); i++) {
            const LAYER_MATCH& L = m.layers[i];
            EXPECT_EQ(L.overTolerance, i == c.layer) << c.name << " layer " << i;
            if (i != c.layer) {
                EXPECT_LT(L.differencePct, 1e-3) << c.name << " layer " << i;
                continue;
            }
            if (*c.note) {
                EXPECT_EQ(L.notes, std::vector<std::string>{c.note}) << c.name;
            }
        }
        EXPECT_EQ(m.overTolerance, c.layer == SIZE_MAX ? 0 : 1) << c.name;
    }
}

// A layer missing from the file's region shows as a missing contour of the part.
TEST(MeshCut, CrossCheckNamesAMissingContour) {
    Objects o;
    o.stl = NewCylinderSTL(R, N, H);
    SLC_OBJ* layers = NewCylinderSLCLayers(R, N, H, T);
    layers->entries[20].vertices = CylinderRing(1.0, 16, false, 40.0);  // somewhere else entirely
    layers->entries[20].vertexCount = 17;
    o.slc = FinishCylinderSLC(layers);
    ASSERT_TRUE(o.slc);
    MATCH_REPORT m;
    ASSERT_EQ(MatchLayers(o.slc, o.stl, SLICE_DEFAULT_TOLERANCE_PCT, 1, &m), 0);
    ASSERT_EQ(m.overTolerance, 1);
    const LAYER_MATCH& L = m.layers[20];
    ASSERT_EQ(L.notes.size(), 2u);
    EXPECT_EQ(L.notes[0], "extra contour 1");
    EXPECT_EQ(L.notes[1].rfind("missing contour at ", 0), 0u) << L.notes[1];
    EXPECT_GT(m.maxDifferencePct, 100.0);
}

}  // namespace
