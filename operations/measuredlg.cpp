// measuredlg.cpp - Query > Measure (measuredlg.h).
#include "operations/measuredlg.h"

#include <cmath>
#include <string>

#include "base/machine.h"
#include "document/measure.h"
#include "document/xform.h"
#include "operations/dlgview.h"
#include "platform/gfx.h"
#include "render/overlays.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/itemdefs.h"
#include "toolkit/notice.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textlist.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

static int EF_Measure(int event, WINDOW* win, void* data);
static int CB_Measure(int id, WINDOW* w, void* record);
static int EF_WallBar(int event, WINDOW* win, void* data);
static int EF_WallSwatch(int event, WINDOW* win, void* data);

struct MEASURE_DLG {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* hint;    // what the next right click does
    WINDOW* points;  // "Points" check box, linked with faces
    WINDOW* faces;   // "Faces"
    WINDOW* list;    // one row per measurement
    WINDOW* clear;   // "Clear"
    WINDOW* walls;   // "Thin walls" check box
    WINDOW* legend;  // the count below the minimum and the thinnest wall, in ThinWallColor
    WINDOW* belowSwatch, *below;    // ThinWallColor and "below M mm"
    WINDOW* bar;                    // the thickness scale, drawn (EF_WallBar)
    WINDOW* marks[3];               // its values in mm under it: minimum, middle, top
    WINDOW* noWallSwatch, *noWall;  // NoWallColor and "no wall"
    float barMin;    // the minimum the bar shows, mm; 0: the walls are not shown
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
    // The scale's legend, while the colours are shown.
    md->barMin = walls ? MinimumWall() : 0.0f;
    const float top = WALL_SCALE_TOP * md->barMin;
    const float at[3] = {md->barMin, (md->barMin + top) / 2, top};
    for (int k = 0; k < 3; k++) {
        char buf[32] = "";
        if (walls) snprintf(buf, sizeof buf, k == 2 ? "%g mm" : "%g", double(at[k]));
        TD_SetText(md->marks[k], buf);
    }
    char below[48] = "";
    if (walls) snprintf(below, sizeof below, "below %g mm", double(MinimumWall()));
    TD_SetText(md->below, below);
    TD_SetText(md->noWall, walls ? "no wall" : "");
}

// [SECTION] The scale
// The bar: one column per step of the scale from the minimum to the top; the swatches
// of the warning and no-wall colours before their words. Empty (the dialog's
// background) while the walls are not shown.
// The common part of the scale's widgets: forgets the dialog on WE_DISPOSE; on WE_DRAW
// clears the widget to the dialog's background and returns the dialog to draw from.
static MEASURE_DLG* ScaleWidgetToDraw(int event, WINDOW* win, void* data) {
    MEASURE_DLG* md = static_cast<MEASURE_DLG*>(win->userData);
    if (event == WE_DISPOSE) {
        win->userData = nullptr;
        return nullptr;
    }
    if (event != WE_DRAW || !md) return nullptr;
    DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
    SETcolorPacked(md->dialog ? md->dialog->bgColor : SYSCLR[0], 1);
    gfx_rectfi(0, 0, win->inner.w - 1, win->inner.h - 1);
    return md;
}

static int EF_WallBar(int event, WINDOW* win, void* data) {
    MEASURE_DLG* md = ScaleWidgetToDraw(event, win, data);
    const int w = win->inner.w, h = win->inner.h;
    if (!md || !(md->barMin > 0.0f) || w < 2) return 0;
    for (int i = 0; i < w; i++) {
        const float t = md->barMin * (1.0f + (WALL_SCALE_TOP - 1.0f) * float(i) / float(w - 1));
        uint8_t rgb[3];
        WallThicknessColor(t, md->barMin, rgb);
        SETcolor(rgb[0], rgb[1], rgb[2], 1);
        gfx_rectfi(i, 0, i, h - 1);
    }
    return 0;
}

static int EF_WallSwatch(int event, WINDOW* win, void* data) {
    MEASURE_DLG* md = ScaleWidgetToDraw(event, win, data);
    if (!md || !(md->barMin > 0.0f)) return 0;
    const VIEW_COLOR& c = win == md->belowSwatch ? ThinWallColor : NoWallColor;
    SETcolor(c.r, c.g, c.b, 1);
    gfx_rectfi(0, 0, win->inner.w - 1, win->inner.h - 1);
    return 0;
}

// [SECTION] The dialog
static const int MD_W = 560, MD_H = 306, MD_BORDER = 3;
static const int MD_X = 6, MD_ROW_H = 20;
static const int MD_LIST_Y = 56, MD_LIST_H = 140;
static const int MD_BUTTON_W = 100, MD_BUTTON_H = 28;
static const int MD_ROW_LEN = 110;
static const int MD_SCALE_Y = MD_LIST_Y + MD_LIST_H + 40;  // the colour bar's row; its values below
static const int MD_BAR_X = 150, MD_BAR_W = 260, MD_BAR_H = 14, MD_SWATCH = 14;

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
    const int titled = TK_TitleOffset(dlg);  // plain windows are placed in the frame
    md->belowSwatch = MakeWindow(MD_X, MD_SCALE_Y + 3 + titled, MD_SWATCH, MD_SWATCH, WF_FRAMELESS, nullptr, 0,
                                 EF_WallSwatch, md);
    md->below = MakeTextDsp(dlg, MD_X + MD_SWATCH + 6, MD_SCALE_Y, MD_BAR_X - MD_X - MD_SWATCH - 12, MD_ROW_H, "", 32,
                            font, color, 0);
    md->bar = MakeWindow(MD_BAR_X, MD_SCALE_Y + 3 + titled, MD_BAR_W, MD_BAR_H, WF_FRAMELESS, nullptr, 0, EF_WallBar,
                         md);
    static const int align[3] = {0, TD_CENTER, TD_RIGHT};
    for (int k = 0; k < 3; k++)
        md->marks[k] = MakeTextDsp(dlg, MD_BAR_X + k * (MD_BAR_W - 90) / 2, MD_SCALE_Y + MD_ROW_H, 90, MD_ROW_H, "",
                                   32, font, color, align[k]);
    const int noWallX = MD_BAR_X + MD_BAR_W + 16;
    md->noWallSwatch = MakeWindow(noWallX, MD_SCALE_Y + 3 + titled, MD_SWATCH, MD_SWATCH, WF_FRAMELESS, nullptr, 0,
                                  EF_WallSwatch, md);
    md->noWall = MakeTextDsp(dlg, noWallX + MD_SWATCH + 6, MD_SCALE_Y, 100, MD_ROW_H, "", 16, font, color, 0);
    WINDOW* parts[] = {md->hint,  md->points, md->faces,    md->list,        md->clear,  md->walls,
                       md->legend, md->belowSwatch, md->below, md->bar, md->marks[0], md->marks[1],
                       md->marks[2], md->noWallSwatch, md->noWall};
    if (!EndDesignDialog(dlg, parts, int(sizeof parts / sizeof parts[0]))) return nullptr;
    LinkCheckbox(md->points, md->faces);
    MeasureSetActive(vd, 1);
    WM_SetHoverWindow(view);  // the snap candidate follows the pointer over the view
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
        if (WM_HoverWindow() == view) WM_SetHoverWindow(nullptr);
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
        if (IsCheckboxSet(md->walls)) {
            MeasureShowWalls(vd, 1, MinimumWall() / MmPerUnit(), 0);
            int64_t thin = 0;
            MeasureThinSummary(vd, &thin, nullptr);
            char buf[128];
            snprintf(buf, sizeof buf, "Walls coloured from %g to %g mm; %lld facets below %g mm", double(MinimumWall()),
                     double(WALL_SCALE_TOP * MinimumWall()), static_cast<long long>(thin), double(MinimumWall()));
            TK_ShowNotice(buf);
        } else {
            MeasureShowWalls(vd, 0, 0.0f, 0);
            TK_ShowNotice("Wall colours off");
        }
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

bool MeasureViewHover(VIEW_DATA* vd, bool over, int x, int y) {
    if (!vd || !vd->measure || !vd->measure->active) return false;
    MEASURE_POINT p{};
    if (over) PickAt(vd, x, y, &p);
    MeasureSetHover(vd, p);
    return true;
}
