// End to end with sliced data: the real kelmo binary on the test display with an SLI
// part, driven with real X input (xdotool, through the XTEST extension): a front view
// shows its layers, Query > Layers opens the Layer Selection dialog, and a lower Max
// takes the upper layers out of the picture. Checked through screen pixels and the
// window description Kelmo writes on SIGUSR1 (KELMO_STATE_FILE). Query > Layer Report
// on an SLC part: a click on a layer's point selects that layer.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "formats/layerreport.h"
#include "formats/slc.h"
#include "render/viewcolor.h"
#include "shell/tests/e2e_harness.h"

using namespace e2e;

namespace {

// Waits (a few seconds at most) until pred holds of the screen rows inside the view
// window holding a pixel of the colour; their last count.
int WaitRows(const VIEW_COLOR* c, const std::function<bool(int)>& pred) {
    return WaitFor(
        [c] {
            const Box b = FindColour(10, 40, 700, 700, c->r, c->g, c->b);
            return b.screen ? b.rows : -1;
        },
        pred, 5);
}

}  // namespace

TEST(LayersViewer, QueryLayersNarrowsTheVisibleRange) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    Kelmo k("e2e_layers");
    CopyFile(KELMO_SOURCE_DIR "/samples/tube.sli", k.dir + "/tube.sli");
    k.Start({"tube.sli"});
    std::string s = k.State("title=\" Viewing Transformation\"");
    if (s.empty() && k.Exited(100)) FAIL() << "kelmo ended early: " << k.HowEnded();
    ASSERT_NE(s, "") << "no window description from kelmo";

    // Seen from the front the layers are rows of the part's colour stacked up the view.
    Click(At(s, "button=\"Front\""));
    const VIEW_COLOR* c = ViewColorEntry(0, 0);
    const int all = WaitRows(c, [](int r) { return r >= 10; });
    ASSERT_GE(all, 10) << "the layers of the part, seen from the front";

    ChooseMenu(k, " Query", " Layers ");
    s = k.State("title=\" Layer Selection\"");
    ASSERT_NE(s, "") << "the dialog opened";
    EXPECT_NE(s.find("text=\"No Selection\""), std::string::npos) << s;
    auto fields = EditFields(s, " Layer Selection");
    ASSERT_EQ(fields.size(), 3u) << s;  // Scale, Min, Max
    const float lo = std::stof(fields[1].second), hi = std::stof(fields[2].second);
    ASSERT_LT(lo, hi);
    char mid[32];
    snprintf(mid, sizeof mid, "%.1f", lo + (hi - lo) / 2);

    // A lower Max: the upper half of the layers leaves the picture.
    Click(fields[2].first);
    Xdo(std::string("type ") + mid);
    Xdo("key Return");
    const int half = WaitRows(c, [all](int r) { return r > 0 && r < all * 3 / 4; });
    EXPECT_GT(half, 0);
    EXPECT_LT(half, all * 3 / 4) << "rows of layers before " << all;
    s = k.State();
    fields = EditFields(s, " Layer Selection");
    ASSERT_EQ(fields.size(), 3u) << s;
    EXPECT_FLOAT_EQ(std::stof(fields[2].second), std::stof(mid));

    // The dialog follows the object chosen in Object > Select.
    ChooseMenu(k, " Object", " Select ", "tube.sli");
    s = k.State("text=\"tube.sli\"");
    EXPECT_NE(s.find("row 0 \"LB\""), std::string::npos) << s;
}

// Query > Layer Report plots the SLC part's area per layer; a click on the point of
// layer 10 shows that layer alone, which the Layer Selection dialog's range then shows.
TEST(LayersViewer, LayerReportClickSelectsTheLayer) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    Kelmo k("e2e_layer_report");
    CopyFile(KELMO_SOURCE_DIR "/samples/tube.slc", k.dir + "/tube.slc");
    k.Start({"tube.slc"});
    std::string s = k.State("title=\" Viewing Transformation\"");
    if (s.empty() && k.Exited(100)) FAIL() << "kelmo ended early: " << k.HowEnded();
    ASSERT_NE(s, "") << "no window description from kelmo";

    ChooseMenu(k, " Query", " Layer Report ");
    s = k.State("text=\"tube.slc: 20 layers");
    ASSERT_NE(s, "") << k.State();
    // The plot: the largest window inside the dialog.
    const std::string block = Block(s, " Layer Report");
    const std::regex inner(R"(inner=(-?\d+),(-?\d+),(\d+),(\d+))");
    std::istringstream in(block);
    std::string line;
    std::getline(in, line);  // the dialog itself
    int px = 0, py = 0, pw = 0, ph = 0;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, inner) || std::stoi(m[3]) * std::stoi(m[4]) <= pw * ph) continue;
        px = std::stoi(m[1]);
        py = std::stoi(m[2]);
        pw = std::stoi(m[3]);
        ph = std::stoi(m[4]);
    }
    ASSERT_GT(pw * ph, 0) << block;

    // Where layer 10 is drawn, from the same report of the same file.
    SLC_OBJ* slc = NewSLCObj();
    ASSERT_EQ(LoadSLCObj((k.dir + "/tube.slc").c_str(), slc, nullptr, nullptr), 0);
    LAYER_REPORT report;
    ASSERT_EQ(BuildLayerReport(&slc->head, DefaultLayerMachine(), &report), 0);
    FreeSLCObj(slc);
    ASSERT_EQ(report.layers.size(), 20u);
    double x, y;
    LayerPlotPoint(report, 9, pw, ph, &x, &y);
    const Point o = Origin(s);
    Click(Point{o.x + px + int(x), o.y + py + int(y)});
    s = k.State("text=\"Layer 10: z 0.5000");
    ASSERT_NE(s, "") << k.State();

    // The view shows layer 10 alone: the Layer Selection dialog's Min and Max say so.
    ChooseMenu(k, " Query", " Layers ");
    s = k.State("title=\" Layer Selection\"");
    auto fields = EditFields(s, " Layer Selection");
    ASSERT_EQ(fields.size(), 3u) << s;
    EXPECT_NEAR(std::stof(fields[1].second), 0.5f, 1e-4) << s;
    EXPECT_NEAR(std::stof(fields[2].second), 0.5f, 1e-4) << s;
}
