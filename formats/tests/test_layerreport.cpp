// test_layerreport.cpp - the layer report: areas, volume, lengths, build time and the
// faults of sliced cylinders, and the vector kinds' figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "formats/layerreport.h"
#include "formats/sli.h"
#include "formats/testing/cylinder.h"

namespace {

const double R = 10.0, H = 10.0, T = 0.1;
const int N = 64;

struct SlcFree {
    void operator()(SLC_OBJ* o) const { FreeSLCObj(o); }
};
typedef std::unique_ptr<SLC_OBJ, SlcFree> SlcPtr;

SlcPtr Cylinder(const std::function<void(SLC_OBJ*)>& change = nullptr) {
    SLC_OBJ* o = NewCylinderSLCLayers(R, N, H, T);
    if (change) change(o);
    return SlcPtr(FinishCylinderSLC(o));
}

// (layer index, fault kind) pairs of a report.
std::vector<std::pair<size_t, int>> Faults(const LAYER_REPORT& r) {
    std::vector<std::pair<size_t, int>> f;
    for (size_t i = 0; i < r.layers.size(); i++)
        for (const LAYER_FAULT& x : r.layers[i].faults) f.push_back({i, x.kind});
    return f;
}

TEST(LayerReport, CylinderAreasVolumeAndLengths) {
    SlcPtr o = Cylinder();
    ASSERT_TRUE(o);
    LAYER_REPORT r;
    ASSERT_EQ(BuildLayerReport(&o->head, DefaultLayerMachine(), &r), 0);
    ASSERT_EQ(r.layers.size(), 100u);
    const double circle = M_PI * R * R, polygonError = circle - CylinderPolygonArea(R, N);
    for (const LAYER_FIGURES& L : r.layers) {
        EXPECT_NEAR(L.area, circle, polygonError * 1.001) << "z " << L.z;
        EXPECT_EQ(L.contours, 1);
        EXPECT_NEAR(L.borderLength, 2 * N * R * std::sin(M_PI / N), 1e-3);
        EXPECT_DOUBLE_EQ(L.jumpLength, 0.0);
    }
    EXPECT_NEAR(r.thickness, T, 1e-6);
    const double stlVolume = CylinderPolygonArea(R, N) * H;
    EXPECT_NEAR(r.totals.volume, stlVolume, 0.005 * stlVolume);
    EXPECT_TRUE(Faults(r).empty());
    EXPECT_EQ(r.faultCount(), 0);
    // Build time: border length at 500 mm/s plus 30 s of recoat and dip per layer (mm file).
    EXPECT_NEAR(r.totals.buildTime, r.totals.borderLength / 500.0 + 100 * 30.0, 1e-6);
}

TEST(LayerReport, HoleCountsNegativeAndJumpsBetweenContours) {
    SlcPtr o = Cylinder([](SLC_OBJ* s) {
        s->entries.clear();
        AddSLCLayer(s, 0.05f, {CylinderRing(R, N), CylinderRing(5.0, N, true)});
    });
    ASSERT_TRUE(o);
    LAYER_REPORT r;
    ASSERT_EQ(BuildLayerReport(&o->head, DefaultLayerMachine(), &r), 0);
    ASSERT_EQ(r.layers.size(), 1u);
    EXPECT_NEAR(r.layers[0].area, CylinderPolygonArea(R, N) - CylinderPolygonArea(5.0, N), 1e-3);
    EXPECT_NEAR(r.layers[0].jumpLength, 5.0, 1e-5);  // (10, 0) to (5, 0)
    EXPECT_TRUE(Faults(r).empty());
}

// Each damage, on layer 40, is found there and nowhere else (a z that goes back also
// leaves a gap to the layer after it).
TEST(LayerReport, FaultsFoundOnTheirLayer) {
    struct CASE {
        const char* name;
        std::function<void(SLC_OBJ*)> damage;
        std::vector<std::pair<size_t, int>> faults;  // (layer, kind) the report shows
    } cases[] = {
        {"reversed outer", [](SLC_OBJ* s) { s->entries[40].vertices = CylinderRing(R, N, true); }, {{40, LAYER_WRONG_DIRECTION}}},
        {"open", [](SLC_OBJ* s) {
             auto& v = s->entries[40].vertices;
             v.resize(v.size() - 2);
             s->entries[40].vertexCount--;
         }, {{40, LAYER_OPEN_CONTOUR}}},
        {"missing layer", [](SLC_OBJ* s) { s->entries.erase(s->entries.begin() + 40); }, {{40, LAYER_Z_GAP}}},
        {"z going back", [](SLC_OBJ* s) { s->entries[40].z = s->entries[38].z; },
         {{40, LAYER_Z_NOT_INCREASING}, {41, LAYER_Z_GAP}}},
        {"self-crossing", [](SLC_OBJ* s) {
             auto& v = s->entries[40].vertices;  // corners 1 and 2 swapped: a bow tie
             std::swap(v[2], v[4]);
             std::swap(v[3], v[5]);
         }, {{40, LAYER_SELF_CROSSING}}},
        {"small bow tie", [](SLC_OBJ* s) {
             s->entries[40].vertices = {0, 0, 10, 10, 10, 0, 0, 10, 0, 0};
             s->entries[40].vertexCount = 5;
         }, {{40, LAYER_SELF_CROSSING}}},
    };
    for (const CASE& c : cases) {
        SlcPtr o = Cylinder(c.damage);
        ASSERT_TRUE(o) << c.name;
        LAYER_REPORT r;
        ASSERT_EQ(BuildLayerReport(&o->head, DefaultLayerMachine(), &r), 0);
        EXPECT_EQ(Faults(r), c.faults) << c.name;
        EXPECT_EQ(r.faultyLayers, long(c.faults.size())) << c.name;
    }
}

// SLI: border, hatch and fill lengths by block type, the area from the layer border and
// the jumps between vectors; a border that does not close is an open contour.
TEST(LayerReport, VectorBlocksByType) {
    SLI_OBJ* o = NewSLIObj();
    auto block = [&](int code, int layer, std::vector<uint16_t> v) {
        SLI_ENTRY e{};
        e.type = uint16_t(code);
        e.layer = uint16_t(layer);
        e.count = uint16_t(v.size());
        e.data = v;
        o->entries.push_back(e);
    };
    // Layer 10: a 100 x 100 square border, one hatch across, one fill vector.
    block(SLI_LB, 10, {0, 0, 100, 0, 100, 0, 100, 100, 100, 100, 0, 100, 0, 100, 0, 0});
    block(SLI_LH, 10, {0, 50, 100, 50});
    block(SLI_FUF, 10, {0, 20, 30, 20});
    // Layer 20: the square's border without its last side.
    block(SLI_LB, 20, {0, 0, 100, 0, 100, 0, 100, 100, 100, 100, 0, 100});
    o->layerCount = 2;
    LAYER_REPORT r;
    ASSERT_EQ(BuildLayerReport(&o->head, DefaultLayerMachine(), &r), 0);
    ASSERT_EQ(r.layers.size(), 2u);
    const LAYER_FIGURES& a = r.layers[0];
    EXPECT_EQ(a.contours, 3);
    EXPECT_DOUBLE_EQ(a.area, 10000.0);
    EXPECT_DOUBLE_EQ(a.borderLength, 400.0);
    EXPECT_DOUBLE_EQ(a.hatchLength, 100.0);
    EXPECT_DOUBLE_EQ(a.fillLength, 30.0);
    EXPECT_DOUBLE_EQ(a.jumpLength, 50.0 + std::hypot(100.0, 30.0));
    EXPECT_TRUE(a.faults.empty());
    ASSERT_EQ(r.layers[1].faults.size(), 1u);
    EXPECT_EQ(r.layers[1].faults[0].kind, LAYER_OPEN_CONTOUR);
    EXPECT_DOUBLE_EQ(r.totals.hatchLength, 100.0);
    // 1000 units per inch: 0.0254 mm per unit.
    EXPECT_NEAR(r.mmPerUnit, 0.0254, 1e-12);
    FreeSLIObj(o);
}

TEST(LayerReport, LayersWithoutDataAreAFileFault) {
    SlcPtr o = Cylinder();
    ASSERT_TRUE(o);
    o->layerCount += 2;  // as the reader counts layers stored without boundaries
    LAYER_REPORT r;
    ASSERT_EQ(BuildLayerReport(&o->head, DefaultLayerMachine(), &r), 0);
    ASSERT_EQ(r.fileFaults.size(), 1u);
    EXPECT_EQ(r.faultCount(), 1);
}

}  // namespace
