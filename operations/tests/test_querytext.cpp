// The object query's figures and texts, without a display: sums over the view,
// the lines of the batch report, lengths in a chosen unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/tests/dlgfixture.h"
#include "document/query.h"
#include "base/tests/report_capture.h"
#include "base/units.h"
#include "render/viewrec.h"

namespace {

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
    ReportCapture capture{"querytext_notes.log"};
    VIEW_DATA* vd = nullptr;
};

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
        if (c.kind == OBJ_STL) obj = &NewCube(2.0f, c.verified)->head;
        else if (c.kind >= 0) obj = NewSliced(c.kind, 7, EXTENTS{0, 2, 0, 2, 0, 2});
        if (obj) PutInView(v, obj);
        const QUERY_TEXTS t = QueryFigureTexts(GatherQueryFigures(v, obj), false, 0, 4);
        EXPECT_EQ(t.name, c.name);
        EXPECT_EQ(t.status, c.status);
        EXPECT_EQ(t.size[0], c.size);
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

TEST_F(QueryText, UnknownUnitNamesAreNotReported) {
    EXPECT_EQ(QueryUnitIndex("in"), 0);
    EXPECT_EQ(QueryUnitIndex("mm"), 1);
    SetUnitTbl("mm");
    EXPECT_EQ(QueryUnitIndex("mm"), 0);
    EXPECT_EQ(QueryUnitIndex("furlong"), -1);
    EXPECT_EQ(QueryUnitIndex(nullptr), -1);
    EXPECT_TRUE(capture.reports.empty());
}

}  // namespace
