// The Layer Report dialog under a display: its plot of a prism (the same area on every
// layer) carries tick values under and left of the axes at every tick, and the area
// line lies a margin below the top of the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "base/machine.h"
#include "formats/layerreport.h"
#include "formats/testing/cylinder.h"
#include "operations/layerreport.h"
#include "operations/tests/dlgfixture.h"
#include "platform/gfx.h"
#include "toolkit/window.h"

namespace {

class LayerReportDialog : public ViewDialogDisplay {
protected:
    // The plot's pixels (0xBBGGRR, rows from the top) once pred holds of them, or the
    // last read after a few seconds.
    template <class Pred>
    std::vector<uint32_t> PlotPixels(WINDOW* plot, Pred pred) {
        const RECT& in = plot->inner;
        std::vector<uint32_t> px(size_t(in.w) * size_t(in.h));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            Pump();
            gfx_finish();
            gfx_lrectread(in.x, in.y, in.x + in.w - 1, in.y + in.h - 1, px.data());
            for (uint32_t& p : px) p &= 0xffffff;
            if (pred(px)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return px;
    }
};

TEST_F(LayerReportDialog, PlotHasTickValuesAndTheConstantAreaInsideTheFrame) {
    SLC_OBJ* slc = FinishCylinderSLC(NewCylinderSLCLayers(10.0, 64, 10.0, 0.1));
    ASSERT_TRUE(slc);
    SetObjectName(&slc->head, "prism.slc");
    PutInView(vd, &slc->head);
    vd->current = &slc->head;
    WINDOW* dlg = MakeLayerReportDlg(view, 600, 100);
    Show(view, VDLG_LAYER_REPORT, dlg);
    LAYER_REPORT_DLG* d = LayerReportDlgOf(dlg);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->report->layers.size(), 100u);
    const int w = d->plot->inner.w, h = d->plot->inner.h;
    const uint32_t kBlue = 0xc80000;
    const std::vector<uint32_t> px = PlotPixels(d->plot, [kBlue](const std::vector<uint32_t>& p) {
        return std::count(p.begin(), p.end(), kBlue) > 50;
    });
    auto black = [&](int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)] == 0; };
    // Text, not an axis line: black pixels in at least two rows and two columns of the box.
    auto text = [&](int x0, int y0, int x1, int y1) {
        std::set<int> rows, cols;
        for (int y = std::max(0, y0); y <= std::min(h - 1, y1); y++)
            for (int x = std::max(0, x0); x <= std::min(w - 1, x1); x++)
                if (black(x, y)) rows.insert(y), cols.insert(x);
        return rows.size() >= 2 && cols.size() >= 2;
    };

    LAYER_PLOT p;
    LayerPlotFrame(*d->report, viewConfig.units, w, h, LAYER_PLOT_MARGIN, &p);
    ASSERT_GE(p.zTicks.size(), 3u);
    ASSERT_GE(p.areaTicks.size(), 3u);
    const int bottom = int(p.bottom), left = int(p.left);
    for (const LAYER_PLOT_TICK& t : p.zTicks)
        EXPECT_TRUE(text(int(t.pos) - 6, bottom + 6, int(t.pos) + 6, bottom + 18)) << "z " << t.label;
    for (const LAYER_PLOT_TICK& t : p.areaTicks)
        EXPECT_TRUE(text(left - 40, int(t.pos) - 5, left - 6, int(t.pos) + 5)) << "area " << t.label;
    EXPECT_TRUE(text(left, bottom + 22, int(p.right), h - 1)) << "z title";
    EXPECT_TRUE(text(0, 0, left, int(p.top) - 2)) << "area title";

    // The frame as drawn: the area axis is the column with the most black pixels.
    int axisX = 0, most = 0;
    for (int x = 0; x < w; x++) {
        int n = 0;
        for (int y = 0; y < h; y++) n += black(x, y);
        if (n > most) most = n, axisX = x;
    }
    int top = 0;
    while (top < h && !black(axisX, top)) top++;
    int lineTop = h, lineBottom = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (px[size_t(y) * size_t(w) + size_t(x)] == kBlue) lineTop = std::min(lineTop, y), lineBottom = y;
    ASSERT_GE(lineBottom, 0) << "no area line";
    EXPECT_LE(lineBottom - lineTop, 1) << "a constant area: one row";
    EXPECT_GT(lineTop, top + (bottom - top) / 20) << "the line on the top edge of the frame, at row " << top;
}

}  // namespace
