// measuredlg.cpp - Query > Measure (measuredlg.h).
#include "operations/measuredlg.h"

#include <cmath>
#include <string>

#include "base/machine.h"
#include "document/measure.h"
#include "document/xform.h"
#include "operations/dlgview.h"
#include "render/overlays.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/itemdefs.h"
#include "toolkit/notice.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textlist.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"

static int EF_Measure(int event, WINDOW* win, void* data);
static int CB_Measure(int id, WINDOW* w, void* record);

struct MEASURE_DLG {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* hint;    // what the next right click does
    WINDOW* points;  // "Points" check box, linked with faces
    WINDOW* faces;   // "Faces"
    WINDOW* list;    // one row per measurement
    WINDOW* clear;   // "Clear"
    WINDOW* walls;   // "Thin walls" check box
    WINDOW* legend;  // the minimum and what is below it, in ThinWallColor
};

static MEASURE_DLG* MeasureOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_Measure ? static_cast<MEASURE_DLG*>(dialog->userData) : nullptr;
}

static float MmPerUnit() { return viewConfig.units == UNITS_IN ? MM_PER_INCH : 1.0f; }

// The configured machine's minimum wall in mm; where it is 0 (not checked by -check)
// the dialog still shows walls under half a millimetre.
static float MinimumWall() {
    const int m = viewConfig.machineType;
    const float w = m >= MACHINE_KA && m <= MACHINE_KE ? viewConfig.minWall[m] : 0.0f;
    return w > 0.0f ? w : 0.5f;
}

// [SECTION] Filling
static void FillMeasureDlg(MEASURE_DLG* md, VIEW_DATA* vd) {
    DOC_MEASURE* m = DocMeasure(vd);
    if (!m) return;
    TK_LIST_DISPLAY* l = TextListOf(md->list);
    if (l && l->count > 0) DeleteTextItems(0, l->count - 1, l, 0);
    for (size_t i = 0; l && i < m->items.size(); i++) {
        const MEASURE_ITEM& it = m->items[i];
        const std::string row = std::to_string(i + 1) + ": " + MeasureLine(MeasureCompute(vd, it), it.kind, MmPerUnit());
        AddTextItem(row.c_str(), l);
    }
    const char* what = m->mode == MEASURE_FACES ? "face" : "point";
    const std::string hint = std::string("Right click the ") + (m->first.obj ? "second " : "first ") + what + " on a part";
    TD_SetText(md->hint, hint.c_str());
    if (m->mode == MEASURE_FACES) SetCheckboxOn(md->faces), SetCheckboxOff(md->points);
    else SetCheckboxOn(md->points), SetCheckboxOff(md->faces);
    // The walls are worked out again after a change of the parts while shown.
    const bool walls = IsCheckboxSet(md->walls) != 0;
    if (walls && m->walls.empty()) MeasureShowWalls(vd, 1, MinimumWall() / MmPerUnit(), 0);
    std::string legend;
    if (walls) {
        int64_t thin = 0;
        float least = 0;
        MeasureThinSummary(vd, &thin, &least);
        char buf[128];
        if (std::isfinite(least))
            snprintf(buf, sizeof buf, "Below %g mm: %lld facets (thinnest %.4f mm)", double(MinimumWall()),
                     static_cast<long long>(thin), double(least * MmPerUnit()));
        else
            snprintf(buf, sizeof buf, "Below %g mm: none (no walls found)", double(MinimumWall()));
        legend = buf;
    }
    TD_SetText(md->legend, legend.c_str());
}

// [SECTION] The dialog
static const int MD_W = 560, MD_H = 240, MD_BORDER = 3;
static const int MD_X = 6, MD_ROW_H = 20;
static const int MD_LIST_Y = 56, MD_LIST_H = 140;
static const int MD_BUTTON_W = 100, MD_BUTTON_H = 28;
static const int MD_ROW_LEN = 110;

WINDOW* MakeMeasureDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd || !DocMeasure(vd)) return nullptr;
    MEASURE_DLG* md = static_cast<MEASURE_DLG*>(NewDialogRecord(sizeof(MEASURE_DLG)));
    if (!md) return nullptr;
    md->view = view;
    WINDOW* dlg = BeginDesignDialog(x, y, MD_W, MD_H, WF_CLOSEBOX, " Measure", MD_BORDER, EF_Measure, md);
    if (!dlg) return nullptr;
    md->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    const int innerW = MD_W - 2 * MD_BORDER, textW = innerW - 2 * MD_X;
    md->hint = MakeTextDsp(dlg, MD_X, 4, textW, MD_ROW_H, "", 64, font, color, 0);
    md->points = MakeCheck(dlg, MD_X, 28, 90, MD_ROW_H, "Points", MEASURE_DLG_POINTS, md, CB_Measure);
    md->faces = MakeCheck(dlg, MD_X + 100, 28, 90, MD_ROW_H, "Faces", MEASURE_DLG_FACES, md, CB_Measure);
    md->list = MakeTextList(dlg, MD_X, MD_LIST_Y, textW, MD_LIST_H, 256, MD_ROW_LEN, IDEF(ID_TextFont1 + 3), 0, 0,
                            MEASURE_DLG_LIST, TL_SINGLE);
    md->clear = MakePushButton(dlg, innerW - MD_X - MD_BUTTON_W, 24, MD_BUTTON_W, MD_BUTTON_H, "Clear",
                               MEASURE_DLG_CLEAR, md, CB_Measure);
    md->walls = MakeCheck(dlg, MD_X, MD_LIST_Y + MD_LIST_H + 14, 120, MD_ROW_H, "Thin walls", MEASURE_DLG_WALLS, md,
                          CB_Measure);
    md->legend = MakeTextDsp(dlg, MD_X + 130, MD_LIST_Y + MD_LIST_H + 14, textW - 130, MD_ROW_H, "", 96, font,
                             int(uint32_t(ThinWallColor.b) << 16 | uint32_t(ThinWallColor.g) << 8 | ThinWallColor.r), 0);
    WINDOW* parts[] = {md->hint, md->points, md->faces, md->list, md->clear, md->walls, md->legend};
    if (!EndDesignDialog(dlg, parts, int(sizeof parts / sizeof parts[0]))) return nullptr;
    LinkCheckbox(md->points, md->faces);
    MeasureSetActive(vd, 1);
    FillMeasureDlg(md, vd);
    return dlg;
}

void UpdateMeasureDlg(WINDOW* dialog) {
    MEASURE_DLG* md = MeasureOf(dialog);
    VIEW_DATA* vd = md ? DialogViewData(md->view) : nullptr;
    if (!vd) return;
    FillMeasureDlg(md, vd);
    TK_Redraw(dialog);
}

static int EF_Measure(int event, WINDOW* win, void*) {
    MEASURE_DLG* md = static_cast<MEASURE_DLG*>(win->userData);
    WINDOW* view = md ? md->view : nullptr;
    if (event == WE_DISPOSE && md) {
        // Picking goes with the dialog; the measurements stay in the document, hidden
        // until it opens again.
        if (VIEW_DATA* vd = DisposingDialogViewData(view)) {
            if (vd->measure) MeasureSetActive(vd, 0);
            const int rc = DialogEvent(event, win, view, VDLG_MEASURE, 0);
            RedrawDialogView(view);
            return rc;
        }
    }
    return DialogEvent(event, win, view, VDLG_MEASURE, 0);
}

static int CB_Measure(int id, WINDOW*, void* record) {
    MEASURE_DLG* md = static_cast<MEASURE_DLG*>(record);
    VIEW_DATA* vd = md ? DialogViewData(md->view) : nullptr;
    if (!vd) return 0;
    switch (id) {
    case MEASURE_DLG_POINTS: MeasureSetMode(vd, MEASURE_POINTS); break;
    case MEASURE_DLG_FACES: MeasureSetMode(vd, MEASURE_FACES); break;
    case MEASURE_DLG_CLEAR: MeasureClear(vd); break;
    case MEASURE_DLG_WALLS:
        if (IsCheckboxSet(md->walls)) MeasureShowWalls(vd, 1, MinimumWall() / MmPerUnit(), 0);
        else MeasureShowWalls(vd, 0, 0.0f, 0);
        break;
    default: return 0;
    }
    UpdateMeasureDlg(md->dialog);
    return 0;
}

// [SECTION] Picking in the view
// The snapped pick under interior pixel (x, y): a first cast finds the depth, where a
// pixel's size in the scene sets the snap radius of the second.
static bool PickAt(VIEW_DATA* vd, int x, int y, MEASURE_POINT* p) {
    float o[3], d[3], o2[3], d2[3];
    if (!MeasureViewRay(vd, x, y, o, d) || !MeasureViewRay(vd, x + 1, y, o2, d2)) return false;
    MEASURE_POINT hit{};
    if (!MeasurePick(vd, o, d, 0.0f, &hit)) {
        *p = hit;
        return false;
    }
    float at[3];
    MeasurePointScene(vd, hit, at);
    const double dd = double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
    const double t = dd > 0 ? ((at[0] - o[0]) * d[0] + (at[1] - o[1]) * d[1] + (at[2] - o[2]) * d[2]) / dd : 0.0;
    double pixel = 0.0;
    for (int k = 0; k < 3; k++) {
        const double a = o[k] + t * d[k], b = o2[k] + t * d2[k];
        pixel += (b - a) * (b - a);
    }
    const float radius = float(std::sqrt(pixel)) * float(MEASURE_SNAP_PIXELS);
    return MeasurePick(vd, o, d, std::isfinite(radius) ? radius : 0.0f, p);
}

bool MeasureViewPress(VIEW_DATA* vd, int x, int y) {
    if (!vd || !vd->measure || !vd->measure->active) return false;
    MEASURE_POINT p{};
    PickAt(vd, x, y, &p);
    MeasureSetHover(vd, p);
    return true;
}

bool MeasureViewRelease(VIEW_DATA* vd, int x, int y) {
    if (!vd || !vd->measure || !vd->measure->active) return false;
    MEASURE_POINT p{};
    const bool hit = PickAt(vd, x, y, &p);
    MeasureSetHover(vd, MEASURE_POINT{});
    if (!hit) {
        TK_ShowNotice("No part under the pointer");
        return true;
    }
    MeasureAddPick(vd, p);
    return true;
}
