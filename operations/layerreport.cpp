// layerreport.cpp - the Layer Report dialog.
#include "operations/layerreport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "base/machine.h"
#include "document/layers.h"
#include "formats/layerreport.h"
#include "operations/dlgview.h"
#include "platform/gfx.h"
#include "toolkit/colors.h"
#include "toolkit/fontman.h"
#include "toolkit/itemdefs.h"
#include "toolkit/textdisplay.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// Declared ahead so that LayerReportDlgOf can compare a window's event function with it before it
// is defined.
static int EF_LayerReportDlg(int event, WINDOW* win, void* data);
static int EF_LayerPlot(int event, WINDOW* win, void* data);

// [SECTION] Layout (design space)
static const int LR_W = 520, LR_H = 420;
// The plot lies between the summary (y 10, 22 high) and the picked-layer line at LR_PLOT_Y +
// LR_PLOT_H + 10 = 370.
static const int LR_TEXT_H = 22, LR_PLOT_Y = 40, LR_PLOT_H = 320;
// Size of both text displays and of the snprintf buffers that fill them; snprintf cuts longer
// texts to 159 characters.
static const int LR_TEXT_LEN = 160;

LAYER_REPORT_DLG* LayerReportDlgOf(WINDOW* dialog) {
    // The dialog is recognised by its event function, so any other window, or null, gives null
    // instead of a wrong cast of its userData.
    return dialog && dialog->eventFunc == EF_LayerReportDlg ? static_cast<LAYER_REPORT_DLG*>(dialog->userData)
                                                            : nullptr;
}

// [SECTION] The report
// The view's current object when it is sliced, else its first sliced object.
static OBJ_HEADER* ReportedObject(const VIEW_DATA* vd) {
    if (!vd) return nullptr;
    // The current object wins when it is sliced; only otherwise is the first sliced object in view
    // order taken.
    if (vd->current && IsSlicedKind(vd->current->kind)) return vd->current;
    for (int i = 0; i < vd->objectCount; i++)
        if (IsSlicedKind(vd->objects[i]->kind)) return vd->objects[i];
    return nullptr;
}

// Builds the report of the view's current object again when it is another one or its
// entries changed; true when it did.
static bool FollowCurrent(LAYER_REPORT_DLG* d, VIEW_DATA* vd) {
    OBJ_HEADER* cur = ReportedObject(vd);
    // The entry count is what tells an edit of the same object apart; with no sliced object it is
    // 0.
    const long entries = cur ? SlicedEntryCount(cur) : 0;
    // Only the object pointer and its entry count are compared, so nothing is rebuilt while both
    // stay the same.
    if (cur == d->object && entries == d->entries) return false;
    d->object = cur;
    d->entries = entries;
    // Indices into the old report mean nothing in the new one, so the pick is dropped.
    d->pickedLayer = -1;
    *d->report = LAYER_REPORT{};
    char text[LR_TEXT_LEN];
    if (!cur) {
        TD_SetText(d->summary, "No sliced object");
    } else {
        const LAYER_MACHINE* m = ConfiguredLayerMachine(viewConfig.machineType);
        // A machine type with no configured entry falls back to the default machine.
        BuildLayerReport(cur, m ? *m : DefaultLayerMachine(), d->report);
        const LAYER_TOTALS& t = d->report->totals;
        snprintf(text, sizeof text, "%s: %ld layers, %ld faults, volume %.4g, %.0f s", cur->name, t.layers,
                 d->report->faultCount(), t.volume, t.buildTime);
        TD_SetText(d->summary, text);
    }
    TD_SetText(d->picked, "");
    return true;
}

void PickReportLayer(LAYER_REPORT_DLG* d, long i) {
    VIEW_DATA* vd = d ? DialogViewData(d->view) : nullptr;
    // Out-of-range indices and a dialog without an object are ignored.
    if (!vd || !d->object || i < 0 || i >= long(d->report->layers.size())) return;
    const LAYER_FIGURES& L = d->report->layers[size_t(i)];
    d->pickedLayer = i;
    char text[LR_TEXT_LEN];
    // The index is shown counting from 1: index 0 reads "Layer 1".
    snprintf(text, sizeof text, "Layer %ld: z %.4f, area %.4f, %d contours%s", i + 1, double(L.z), L.area,
             L.contours, L.faults.empty() ? "" : ", faulty");
    TD_SetText(d->picked, text);
    // Redrawn so that the green square moves to the newly picked point.
    TK_Redraw(d->plot);
    // In per-object mode the range is set on the reported object, otherwise on the view; both ends
    // equal L.z, so the view shows that one layer.
    OBJ_HEADER* perObject = (vd->displayFlags & DF_LAYER_PER_OBJECT) ? d->object : nullptr;
    DocSetLayerRange(vd, perObject, L.z, L.z);
}

// [SECTION] The plot
static void Mark(double x, double y, int r) {
    // A filled square of side 2r + 1 centred on the point; r = 3 gives 7 pixels.
    gfx_rectfi(int(x) - r, int(y) - r, int(x) + r, int(y) + r);
}

// Tick marks outside the axes, the tick values beside them and the axis titles (z under
// the z axis, area above the area axis) in the dialog's text font.
static const int LR_TICK = 4;

static void DrawAxes(const LAYER_PLOT& p, int h) {
    const int font = IDEF(ID_CBFont);
    int tw = 0, th = 0;
    // The height of "0" serves as the line height for every label; tw is measured again for each
    // label.
    FM_GetTextSize("0", font, &tw, &th);
    gfx_cpack(0x000000);
    const int left = int(p.left), bottom = int(p.bottom);
    gfx_move2i(left, bottom);
    gfx_draw2i(int(p.right), bottom);
    gfx_move2i(left, int(p.top));
    gfx_draw2i(left, bottom);
    for (const LAYER_PLOT_TICK& t : p.zTicks) {
        // Rounded to the nearest pixel so that ticks do not drift by truncation.
        const int x = int(std::lround(t.pos));
        gfx_move2i(x, bottom);
        gfx_draw2i(x, bottom + LR_TICK);
        FM_GetTextSize(t.label.c_str(), font, &tw, nullptr);
        // Centred under its tick: a label 20 wide at x = 100 starts at 90.
        FM_DevDrawText(t.label.c_str(), font, 0x000000, x - tw / 2, bottom + LR_TICK + 2 + th);
    }
    for (const LAYER_PLOT_TICK& t : p.areaTicks) {
        const int y = int(std::lround(t.pos));
        gfx_move2i(left - LR_TICK, y);
        gfx_draw2i(left, y);
        FM_GetTextSize(t.label.c_str(), font, &tw, nullptr);
        // Right-aligned, ending 3 pixels left of the tick's outer end.
        FM_DevDrawText(t.label.c_str(), font, 0x000000, left - LR_TICK - 3 - tw, y + th / 2);
    }
    FM_GetTextSize(p.zTitle.c_str(), font, &tw, nullptr);
    // The z title is centred between the axis ends, just above the window's bottom edge.
    FM_DevDrawText(p.zTitle.c_str(), font, 0x000000, int(p.left + p.right) / 2 - tw / 2, h - 2);
    // The area title goes at the left edge, at 4 above the plot top or at th + 2, whichever is
    // higher up.
    FM_DevDrawText(p.areaTitle.c_str(), font, 0x000000, 4, std::min(int(p.top) - 4, th + 2));
}

static void DrawPlot(WINDOW* win, const LAYER_REPORT_DLG* d) {
    const int w = win->inner.w, h = win->inner.h;
    gfx_cpack(0xffffff);
    gfx_rectfi(0, 0, w - 1, h - 1);
    const LAYER_REPORT& r = *d->report;
    LAYER_PLOT p;
    // The frame is derived from the window's current size on each draw, and LayerPlotHit is given
    // the same size, so clicks match the drawn points.
    LayerPlotFrame(r, viewConfig.units, w, h, LAYER_PLOT_MARGIN, &p);
    DrawAxes(p, h);
    if (r.layers.empty()) return;
    gfx_cpack(0xc80000);  // blue (0x00BBGGRR)
    // One polyline through the layers in report order; the first point only moves the pen.
    for (size_t i = 0; i < r.layers.size(); i++) {
        double x, y;
        LayerPlotPoint(p, r.layers[i], &x, &y);
        if (i == 0) gfx_move2i(int(x), int(y));
        else gfx_draw2i(int(x), int(y));
    }
    gfx_cpack(0x0000dc);  // red
    for (const LAYER_FIGURES& L : r.layers) {
        if (L.faults.empty()) continue;
        double x, y;
        LayerPlotPoint(p, L, &x, &y);
        Mark(x, y, 3);
    }
    // The pick is range-checked again because it is an index kept across draws.
    if (d->pickedLayer >= 0 && size_t(d->pickedLayer) < r.layers.size()) {
        double x, y;
        LayerPlotPoint(p, r.layers[size_t(d->pickedLayer)], &x, &y);
        gfx_cpack(0x00a000);  // green
        gfx_recti(int(x) - 5, int(y) - 5, int(x) + 5, int(y) + 5);
    }
}

static int EF_LayerPlot(int event, WINDOW* win, void* data) {
    // Null once the plot has been disposed of or the dialog has cleared it, and then every event
    // is ignored.
    LAYER_REPORT_DLG* d = static_cast<LAYER_REPORT_DLG*>(win->userData);
    if (!d) return 0;
    switch (event) {
    case WE_DRAW:
        // Clips drawing to the rectangles that need repainting.
        DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
        DrawPlot(win, d);
        return 0;
    case WE_LEFT_DOWN: {
        const WE_MOUSE_REC* m = static_cast<const WE_MOUSE_REC*>(data);
        const long i = LayerPlotHit(*d->report, win->inner.w, win->inner.h, m->x, m->y, 8.0);
        if (i >= 0) PickReportLayer(d, i);
        // The click is consumed even when it hits no point.
        return 1;
    }
    case WE_DISPOSE:
        d->plot = nullptr;  // the record is the dialog's, released with it
        win->userData = nullptr;
        return 0;
    default: return 0;
    }
}

// [SECTION] The dialog
WINDOW* MakeLayerReportDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    // The report is a separate heap object; nothrow turns a failed allocation into a null result.
    LAYER_REPORT* report = new (std::nothrow) LAYER_REPORT();
    if (!report) return nullptr;
    LAYER_REPORT_DLG* d = static_cast<LAYER_REPORT_DLG*>(NewDialogRecord(sizeof(LAYER_REPORT_DLG)));
    if (!d) {
        delete report;
        return nullptr;
    }
    d->report = report;
    d->view = view;
    d->pickedLayer = -1;
    // With -1 the first FollowCurrent sees a change whenever the count it finds is not -1, for
    // example 0 when there is no sliced object.
    d->entries = -1;
    // BeginDesignDialog releases the record when it fails; a failing EndDesignDialog
    // disposes of the dialog, whose dispose deletes the report.
    WINDOW* dlg = BeginDesignDialog(x, y, LR_W, LR_H, WF_CLOSEBOX, " Layer Report", 3, EF_LayerReportDlg, d);
    // The record has already been released here, so only the report is left to delete.
    if (!dlg) {
        delete report;
        return nullptr;
    }
    d->dialog = dlg;
    // The inner width is the design width less a 3-pixel border on each side: 520 - 6 = 514, and
    // widgets are 504 wide at x 5.
    const int innerW = LR_W - 2 * 3;
    d->summary = MakeTextDsp(dlg, 5, 10, innerW - 10, LR_TEXT_H, "No Selection", LR_TEXT_LEN, IDEF(ID_CBFont),
                             int(SYSCLR[7]), TD_BORDER | TD_CENTER);
    // The plot is a bare window, so the dialog's title height is added to its y.
    d->plot = MakeWindow(5, LR_PLOT_Y + TK_TitleOffset(dlg), innerW - 10, LR_PLOT_H, WF_FRAMELESS, nullptr, 0,
                         EF_LayerPlot, d);
    d->picked = MakeTextDsp(dlg, 5, LR_PLOT_Y + LR_PLOT_H + 10, innerW - 10, LR_TEXT_H, "", LR_TEXT_LEN,
                            IDEF(ID_CBFont), int(SYSCLR[7]), TD_CENTER);
    WINDOW* parts[] = {d->summary, d->plot, d->picked};
    // No cleanup here: the failed dialog's dispose event deletes the report.
    if (!EndDesignDialog(dlg, parts, int(sizeof parts / sizeof parts[0]))) return nullptr;
    // Built only once the summary and picked displays exist, because FollowCurrent writes into
    // both.
    FollowCurrent(d, vd);
    return dlg;
}

static int EF_LayerReportDlg(int event, WINDOW* win, void* data) {
    LAYER_REPORT_DLG* d = static_cast<LAYER_REPORT_DLG*>(win->userData);
    if (event == WE_DISPOSE && d) {
        delete d->report;
        d->report = nullptr;
        // Clears the plot's link so that later plot events find null and stop, instead of reading
        // the record.
        if (d->plot) d->plot->userData = nullptr;
    }
    (void)data;
    // Every event, including dispose, then takes the common dialog path for the view's
    // VDLG_LAYER_REPORT slot.
    return DialogEvent(event, win, d ? d->view : nullptr, VDLG_LAYER_REPORT, 0);
}

void UpdateLayerReportDlg(WINDOW* dialog) {
    LAYER_REPORT_DLG* d = LayerReportDlgOf(dialog);
    if (!d) return;
    // The whole dialog is redrawn only when the report was rebuilt.
    if (FollowCurrent(d, DialogViewData(d->view))) TK_Redraw(dialog);
}
