// test_layerreport.cpp - the layer report: areas, volume, lengths, build time and the
// faults of sliced cylinders, and the vector kinds' figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "base/machine.h"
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


// [SECTION] Plot frame
// Round ticks for ranges of every size and placement: 3 to 6 of them, inside the
// range, one step of 1, 2 or 5 x 10^n apart.
TEST(LayerPlot, TicksAreRoundAndThreeToSix) {
    const struct {
        double lo, hi;
        double step;  // expected, 0: any round step
    } cases[] = {
        {0.05, 1.0, 0.2}, {0.0, 2.575, 0.5}, {0.0, 345.6, 100}, {-1.0, 1.0, 0.5},  {0.0, 1.0, 0.2},
        {1.0, 1.1, 0.02}, {12345, 12346, 0.2}, {0.0, 7.3e-5, 0},  {-3.3e6, 0.0, 0}, {0.1, 0.35, 0.05},
        {99.0, 101.0, 0.5}, {0.0, 9.99, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + " .. " + std::to_string(c.hi));
        std::vector<double> ticks;
        double step = 0;
        LayerPlotTicks(c.lo, c.hi, &ticks, &step);
        EXPECT_GE(ticks.size(), 3u);
        EXPECT_LE(ticks.size(), 6u);
        if (c.step > 0) { EXPECT_NEAR(step, c.step, c.step * 1e-9); }
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
            << step;
        for (size_t i = 0; i < ticks.size(); i++) {
            EXPECT_GE(ticks[i], c.lo - step * 1e-6);
            EXPECT_LE(ticks[i], c.hi + step * 1e-6);
            EXPECT_NEAR(ticks[i] / step, std::round(ticks[i] / step), 1e-6);
            if (i) { EXPECT_NEAR(ticks[i] - ticks[i - 1], step, step * 1e-6); }
        }
    }
    std::vector<double> ticks;
    double step = 1;
    LayerPlotTicks(2.0, 2.0, &ticks, &step);
    EXPECT_TRUE(ticks.empty());
}

// Where the area line lies in the frame: a constant area (a prism) well below the top
// edge, a single level and all-zero areas inside it; the ticks on the axes, labelled in
// the file's unit or, for slice units, the configured one.
TEST(LayerPlot, LinesStayInsideTheFrameAndTicksAreLabelled) {
    const LAYER_PLOT_MARGINS m = LAYER_PLOT_MARGIN;
    const int W = 500, Hpx = 300;
    struct Case {
        const char* label;
        std::vector<std::pair<float, double>> layers;  // z, area
        int kind;
        double mmPerUnit;
        int units;
        const char* zTitle;
        const char* areaTitle;
        const char* firstAreaTick;
    } cases[] = {
        {"prism in mm", {{0.1f, 314.0}, {0.2f, 314.0}, {0.3f, 314.0}}, OBJ_SLC, 1.0, UNITS_IN, "z (mm)",
         "area (mm\xb2)", "0"},
        {"prism in inches", {{0.1f, 2.34}, {0.2f, 2.34}, {0.3f, 2.34}}, OBJ_SLC, 25.4, UNITS_MM, "z (in)",
         "area (in\xb2)", "0.0"},
        {"one layer", {{0.5f, 2.0}}, OBJ_BFF, 1.0, UNITS_MM, "z (mm)", "area (mm\xb2)", "0.0"},
        {"empty layers", {{1.0f, 0.0}, {2.0f, 0.0}}, OBJ_SLC, 1.0, UNITS_MM, "z (mm)", "area (mm\xb2)", "-1.0"},
        // 1000 slice units to the inch: a million square units are a square inch, 645.16 mm^2.
        {"slice units in mm", {{1, 1000000.0}, {2, 1000000.0}, {3, 0.0}}, OBJ_SLI, 0.0254, UNITS_MM, "layer",
         "area (mm\xb2)", "0"},
        {"slice units in inches", {{1, 1000000.0}, {2, 1000000.0}, {3, 0.0}}, OBJ_VEC, 0.0254, UNITS_IN, "layer",
         "area (in\xb2)", "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LAYER_REPORT r{};
        r.kind = c.kind;
        r.mmPerUnit = c.mmPerUnit;
        for (const auto& [z, area] : c.layers) {
            LAYER_FIGURES L{};
            L.z = z;
            L.area = area;
            r.layers.push_back(L);
        }
        LAYER_PLOT p;
        LayerPlotFrame(r, c.units, W, Hpx, m, &p);
        EXPECT_EQ(p.left, m.left);
        EXPECT_EQ(p.top, m.top);
        EXPECT_EQ(p.right, W - m.right);
        EXPECT_EQ(p.bottom, Hpx - m.bottom);
        const double inset = 0.05 * (p.bottom - p.top);
        for (size_t i = 0; i < r.layers.size(); i++) {
            double x, y;
            LayerPlotPoint(p, r.layers[i], &x, &y);
            EXPECT_GE(x, p.left);
            EXPECT_LE(x, p.right);
            EXPECT_GT(y, p.top + inset) << "on or near the top edge";
            EXPECT_LE(y, p.bottom);
            double x2, y2;  // the dialog's and the click's mapping
            LayerPlotPoint(r, i, W, Hpx, &x2, &y2);
            EXPECT_DOUBLE_EQ(x, x2);
            EXPECT_DOUBLE_EQ(y, y2);
        }
        EXPECT_EQ(p.zTitle, c.zTitle);
        EXPECT_EQ(p.areaTitle, c.areaTitle);
        EXPECT_GE(p.zTicks.size(), 3u);
        EXPECT_LE(p.zTicks.size(), 6u);
        EXPECT_GE(p.areaTicks.size(), 3u);
        EXPECT_LE(p.areaTicks.size(), 6u);
        for (const LAYER_PLOT_TICK& t : p.zTicks) {
            EXPECT_GE(t.pos, p.left - 1e-9);
            EXPECT_LE(t.pos, p.right + 1e-9);
        }
        for (const LAYER_PLOT_TICK& t : p.areaTicks) {
            EXPECT_GE(t.pos, p.top - 1e-9);
            EXPECT_LE(t.pos, p.bottom + 1e-9);
        }
        if (!p.areaTicks.empty()) { EXPECT_EQ(p.areaTicks.front().label, c.firstAreaTick); }
    }
}

// A tick's label is where its value lies: the 1 square inch tick of the slice-unit part is at
// the line of its layers of a million square units.
TEST(LayerPlot, TickValuesMatchTheConvertedPoints) {
    LAYER_REPORT r{};
    r.kind = OBJ_SLI;
    r.mmPerUnit = 0.0254;
    for (int i = 1; i <= 10; i++) {
        LAYER_FIGURES L{};
        L.z = float(i);
        L.area = 1000000.0;
        r.layers.push_back(L);
    }
    LAYER_PLOT p;
    LayerPlotFrame(r, UNITS_IN, 400, 300, LAYER_PLOT_MARGIN, &p);
    double x, y;
    LayerPlotPoint(p, r.layers[0], &x, &y);
    bool found = false;
    for (const LAYER_PLOT_TICK& t : p.areaTicks)
        if (std::stod(t.label) == 1.0) {
            found = true;
            EXPECT_NEAR(t.pos, y, 1e-6);
        }
    EXPECT_TRUE(found);
    for (const LAYER_PLOT_TICK& t : p.zTicks)
        if (std::stod(t.label) == 10.0) { EXPECT_NEAR(t.pos, p.right, 1e-6); }
}

}  // namespace
