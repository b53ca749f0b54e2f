// End to end with sliced data: the real kelmo binary on the test display with an SLI
// part, driven with real X input (xdotool, through the XTEST extension): a front view
// shows its layers, Query > Layers opens the Layer Selection dialog, and a lower Max
// takes the upper layers out of the picture. Checked through screen pixels and the
// window description Kelmo writes on SIGUSR1 (KELMO_STATE_FILE).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
