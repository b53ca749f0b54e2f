// The object query's figures and texts, without a display: sums over the view,
// the lines of the batch report, lengths in a chosen unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "operations/tests/dlgfixture.h"
#include "document/query.h"
#include "base/tests/report_capture.h"
#include "base/units.h"
#include "render/viewrec.h"

namespace {

// Fixture: the unit table starts with "in", which makes QueryUnitIndex("in") return 0. Each test
// gets fresh view data, and a ReportCapture collects any reports issued during the test.
class QueryText : public testing::Test {
protected:
    void SetUp() override {
        SetUnitTbl("in");
        vd = AllocViewData();
        ASSERT_NE(vd, nullptr);
    }
    void TearDown() override {
        ReleaseViewData(vd);
    }
    ReportCapture capture;
    VIEW_DATA* vd = nullptr;
};

// Passing nullptr asks about the whole view, which is reported as "All". The extents are the union
// of the cube and the SLC object's -1..2, 0..3, 0..4. Volume, area 6 and the 12 triangles come
// from the STL cube only, and the 40 layers from the sliced object.
TEST_F(QueryText, AllSumsTheStlFiguresAndTheLayersOfTheSlicedObjects) {
    PutInView(vd, &NewCube(1.0f)->head);
    PutInView(vd, NewSliced(OBJ_SLC, 40, EXTENTS{-1, 2, 0, 3, 0, 4}));
    const std::vector<std::string> expected = {
        "All",
        "Extents:",
        "X: 3.0000  min: -1.0000  max: 2.0000",
        "Y: 3.0000  min: 0.0000  max: 3.0000",
        "Z: 4.0000  min: 0.0000  max: 4.0000",
        "Volume: 1.0000",
        "Surface Area: 6.0000",
        "Triangles: 12",
        "Layers: 40",
    };
    EXPECT_EQ(QueryFigureLines(GatherQueryFigures(vd, nullptr)), expected);
}

TEST_F(QueryText, DialogTextsByWhatIsShown) {
    struct Case {
        const char* what;
        int kind;          // -1: "All" of an empty view
        bool verified;
        const char* name, *status, *size, *volume, *area, *triangles, *layers;
    };
    // Fifteen spaces is the status text expected for anything that is not a verified STL.
    const std::string blank(15, ' ');
    const Case cases[] = {
        {"empty view", -1, false, "All", blank.c_str(), "X: 0.0000", "", "", "", ""},
        {"verified cube", OBJ_STL, true, "cube.stl", "stl verified", "X: 2.0000", "Volume: 8.0000",
         "Surface Area: 24.0000", "Triangles: 12", ""},
        {"plain cube", OBJ_STL, false, "cube.stl", blank.c_str(), "X: 2.0000", "Volume: 8.0000",
         "Surface Area: 24.0000", "Triangles: 12", ""},
        {"slice file", OBJ_SLI, false, "part.sli", blank.c_str(), "X: 2.0000", "", "", "", "Layers: 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VIEW_DATA* v = AllocViewData();
        OBJ_HEADER* obj = nullptr;
        // For kind -1, obj stays null, so the empty view is gathered with nullptr and reported as
        // "All" with zero sizes.
        if (c.kind == OBJ_STL) obj = &NewCube(2.0f, c.verified)->head;
        else if (c.kind >= 0) obj = NewSliced(c.kind, 7, EXTENTS{0, 2, 0, 2, 0, 2});
        if (obj) PutInView(v, obj);
        // The arguments mean: no unit conversion, unit index 0, four decimals, and no fit limit.
        const QUERY_TEXTS t = QueryFigureTexts(GatherQueryFigures(v, obj), false, 0, 4);
        EXPECT_EQ(t.name, c.name);
        EXPECT_EQ(t.status, c.status);
        EXPECT_EQ(t.size[0], c.size);
        // Y min is 0 in every case, coming either from the zeroed bounds of the empty view or from
        // extents that start at 0.
        EXPECT_EQ(t.min[1], "min: 0.0000");
        EXPECT_EQ(t.volume, c.volume);
        EXPECT_EQ(t.area, c.area);
        EXPECT_EQ(t.triangles, c.triangles);
        EXPECT_EQ(t.layers, c.layers);
        if (c.kind == -1) {
            const EXTENTS zero{0, 0, 0, 0, 0, 0};
            EXPECT_EQ(memcmp(&v->bounds, &zero, sizeof zero), 0) << "an empty view's bounds are zeroed";
        }
        ReleaseViewData(v);
    }
}

// The BFF object has no unit of its own, so it takes the table's first unit, "in". In mm with 3
// decimals: 2 in × 25.4 = 50.800, 0.05 × 25.4 = 1.270, and 1 × 25.4 = 25.400.
TEST_F(QueryText, BffLengthsInTheChosenUnit) {
    OBJ_HEADER* bff = NewSliced(OBJ_BFF, 20, EXTENTS{0, 2, 0, 2, 0.05f, 1});
    PutInView(vd, bff);
    QUERY_FIGURES q = GatherQueryFigures(vd, bff);
    EXPECT_TRUE(q.hasUnits);
    EXPECT_EQ(q.unitName, "in") << "an object without a unit takes the table's first";

    const QUERY_TEXTS mm = QueryFigureTexts(q, true, QueryUnitIndex("mm"), 3);
    EXPECT_EQ(mm.size[0], "X: 50.800 mm");
    EXPECT_EQ(mm.min[2], "min: 1.270 mm");
    EXPECT_EQ(mm.max[2], "max: 25.400 mm");

    const std::vector<std::string> lines = QueryFigureLines(q);
    // The printed lines stay in the object's own unit with four decimals; the Z span is 1 - 0.05 =
    // 0.95.
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    const std::vector<std::string> expected = {
        "Units: in",
        "X: 2.0000 in  min: 0.0000 in  max: 2.0000 in",
        "Y: 2.0000 in  min: 0.0000 in  max: 2.0000 in",
        "Z: 0.9500 in  min: 0.0500 in  max: 1.0000 in",
        "Layers: 20",
    };
    EXPECT_EQ(tail, expected);
}

// Indices follow the table order: with "in" first, "mm" is 1, and after SetUnitTbl("mm") it is 0.
// An unknown name and a null name both give -1, and no report is raised.
TEST_F(QueryText, UnknownUnitNamesAreNotReported) {
    EXPECT_EQ(QueryUnitIndex("in"), 0);
    EXPECT_EQ(QueryUnitIndex("mm"), 1);
    SetUnitTbl("mm");
    EXPECT_EQ(QueryUnitIndex("mm"), 0);
    EXPECT_EQ(QueryUnitIndex("furlong"), -1);
    EXPECT_EQ(QueryUnitIndex(nullptr), -1);
    EXPECT_TRUE(capture.reports.empty());
}

// A figure too long for its place loses decimals, then takes an exponent; zero shows
// no sign; the printed lines (nothing to fit) keep every decimal.
TEST_F(QueryText, FiguresFitTheirPlaceAndZeroHasNoSign) {
    struct Case {
        const char* label;
        double v;
        int decimals;
        const char* suffix;
        size_t maxChars;  // 0: anything fits
        const char* expected;
    };
    // With 4 decimals, the volume line runs to 23 characters. A limit of 20 keeps one decimal and
    // 18 keeps none. At 17 it switches to "3.329e9" (15 characters), at 14 to "3.33e9" and at 13
    // to "3.3e9". Below that, "3e9" is returned even though it does not fit.
    const Case cases[] = {
        {"Volume: ", 3329153792.0, 4, "", 0, "Volume: 3329153792.0000"},
        {"Volume: ", 3329153792.0, 4, "", 20, "Volume: 3329153792.0"},
        {"Volume: ", 3329153792.0, 4, "", 18, "Volume: 3329153792"},
        {"Volume: ", 3329153792.0, 4, "", 17, "Volume: 3.329e9"},
        {"Volume: ", 3329153792.0, 4, "", 14, "Volume: 3.33e9"},
        {"Volume: ", 3329153792.0, 4, "", 13, "Volume: 3.3e9"},
        {"Volume: ", 3329153792.0, 4, "", 4, "Volume: 3e9"},  // the shortest when nothing fits
        {"Surface Area: ", 26188492.0, 4, "", 24, "Surface Area: 26188492.0"},
        {"min: ", -1.5e-7, 4, "", 0, "min: 0.0000"},
        {"min: ", -0.0, 4, "", 0, "min: 0.0000"},
        {"min: ", -0.00004, 3, " mm", 0, "min: 0.000 mm"},
        {"min: ", -0.0006, 3, " mm", 0, "min: -0.001 mm"},
        {"max: ", -2.5e-9, 4, "", 10, "max: 0.000"},
        {"max: ", -123456789.0, 4, " in", 16, "max: -1.235e8 in"},
        {"X: ", 1e30, 4, "", 12, "X: 1.000e30"},
        {"X: ", 0.0, 4, "", 5, "X: 0"},
    };
    for (const Case& c : cases) {
        // An empty std::function stands for no limit, which is how the printed lines are built.
        std::function<bool(const std::string&)> fits;
        if (c.maxChars) fits = [&c](const std::string& s) { return s.size() <= c.maxChars; };
        EXPECT_EQ(QueryNumberText(c.label, c.v, c.decimals, c.suffix, fits), c.expected) << c.v << " " << c.maxChars;
    }

    // Through the figures: each field asked about with its own text; the printed lines
    // are not cut.
    QUERY_FIGURES q{};
    q.name = "big.stl";
    q.stlInvolved = true;
    q.volume = 3329153792.0;
    q.area = 26188492.0;
    q.extents = EXTENTS{-0.0f, 2.0f, 0, 1, 0, 1};
    std::vector<std::string> asked;
    // The callback is asked about each field's candidate text. "Surface Area: 26188492" (22) and
    // "Surface Area: 2.619e7" (21) exceed 20, so "2.62e7" is kept; the volume's 18-character limit
    // leaves it with no decimals.
    const QUERY_TEXTS t = QueryFigureTexts(q, false, 0, 4, [&](QUERY_FIELD f, int, const std::string& s) {
        asked.push_back(s);
        return f == QF_VOLUME ? s.size() <= 18 : s.size() <= 20;
    });
    EXPECT_EQ(t.volume, "Volume: 3329153792");
    EXPECT_EQ(t.area, "Surface Area: 2.62e7");
    EXPECT_EQ(t.min[0], "min: 0.0000");
    EXPECT_FALSE(asked.empty());
    // The printed lines take no fit callback, so they keep all four decimals, and the -0 min is
    // still printed without a sign.
    const std::vector<std::string> lines = QueryFigureLines(q);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Volume: 3329153792.0000"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "X: 2.0000  min: 0.0000  max: 2.0000"), lines.end());
}

}  // namespace
