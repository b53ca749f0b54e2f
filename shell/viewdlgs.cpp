// viewdlgs.cpp - the viewing transformation and configuration dialogs.
#include "shell/viewdlgs.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "toolkit/button.h"
#include "mesh/vatfit.h"
#include "toolkit/colors.h"
#include "operations/dlgview.h"
#include "toolkit/itemdefs.h"
#include "toolkit/menu.h"
#include "formats/scene.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tkwidget.h"
#include "render/trackball.h"
#include "shell/viewwin.h"
#include "toolkit/window.h"

// Declared ahead because the makers hand them to BeginDesignDialog and to the controls before
// their bodies appear, and ConfigOf compares a window's eventFunc with EF_ConfigView to recognise
// a configuration dialog.
static int EF_ChangeView(int event, WINDOW* win, void* data);
static int CB_ChangeView(int id, WINDOW* w, void* record);
static int EF_ConfigView(int event, WINDOW* win, void* data);
static int CB_ConfigView(int id, WINDOW* w, void* record);

// [SECTION] Shared helpers
static const int ROW_H = 24;  // check boxes, fields and labels (design pixels)

// A check box just wide enough for its label, set when on.
static WINDOW* CheckBox(WINDOW* dlg, int x, int y, const char* label, int code, void* rec, TK_CALLBACK cb,
                        bool on) {
    // The box square is counted as ROW_H wide plus 12 pixels of gap, so a label measuring 60
    // design pixels gives a box 60 + 24 + 12 = 96 wide.
    const int w = DesignTextWidth(label, IDEF(ID_CBFont)) + ROW_H + 12;
    WINDOW* box = MakeCheck(dlg, x, y, w, ROW_H, label, code, rec, cb);
    // A null from MakeCheck is returned as it is; the state is set only on a box that exists.
    if (box && on) SetCheckboxOn(box);
    return box;
}

// The same font and row height as CheckBox, so a label lines up with the boxes and fields beside
// it.
static WINDOW* Label(WINDOW* dlg, int x, int y, int w, const char* text, int flags = 0) {
    return MakeTextDsp(dlg, x, y, w, ROW_H, text, 0, IDEF(ID_CBFont), int(SYSCLR[7]), flags);
}

// All bits in bits move together; SetFlatShade relies on this to switch lighting and back-face
// culling as one.
static void SetFlag(VIEW_DATA* vd, uint32_t bits, bool on) {
    if (on) vd->displayFlags |= bits;
    else vd->displayFlags &= ~bits;
}

// [SECTION] Viewing transformation

static const int VT_W = 300, VT_H = 494;
static const int VT_COL1 = 12, VT_COL2 = 152;  // the two columns of check boxes and buttons
static const int VT_BUTTON_W = 128, VT_BUTTON_H = 30;

// ApplyPreset copies angles into viewTransform.rotation and quat into rotationQuat, then rebuilds
// rotationMatrix from the quaternion.
struct PRESET_VIEW {
    int id;
    const char* label;
    float angles[3];  // rotation about x, y, z in degrees, for display
    float quat[4];    // the trackball rotation x, y, z, w
};

// In pairs, as they stand in the dialog.
static const PRESET_VIEW presetViews[] = {
    {VD_TOP, "Top", {0, 0, 0}, {0, 0, 0, 1}},
    {VD_BOTTOM, "Bottom", {180, 0, 0}, {1, 0, 0, 0}},
    {VD_FRONT, "Front", {-90, 0, 0}, {0.707f, 0, 0, 0.707f}},
    {VD_REAR, "Rear", {-90, 0, 180}, {0, -0.707f, -0.707f, 0}},
    {VD_RIGHT, "Right", {-90, 0, -90}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {VD_LEFT, "Left", {-90, 0, 90}, {0.5f, -0.5f, -0.5f, 0.5f}},
    {VD_ISO, "Iso", {-54.8f, 0, -45.1f}, {0.423781f, 0.174462f, 0.339681f, 0.822386f}},
    {VD_TRI, "Tri", {-60, 0, -30}, {0.4817f, 0.13486f, 0.233579f, 0.833926f}},
};
// Taken from the table, so a new preset also grows the button grid and the parts array in
// MakeChangeDlg.
static const int PRESET_COUNT = int(sizeof presetViews / sizeof presetViews[0]);

// The matrix is rebuilt from the copied quaternion at once, as view_rotate does after each
// trackball step, so rotationMatrix never lags rotationQuat.
static void ApplyPreset(VIEW_DATA* vd, const PRESET_VIEW& p) {
    memcpy(vd->viewTransform.rotation, p.angles, sizeof p.angles);
    memcpy(vd->rotationQuat, p.quat, sizeof p.quat);
    build_rotmatrix(vd->rotationMatrix, vd->rotationQuat);
}

// A linear, case-insensitive search over the eight labels. A null name matches nothing and returns
// 1; a known name with a null vd returns 0 and changes nothing.
int ApplyPresetView(VIEW_DATA* vd, const char* name) {
    for (const PRESET_VIEW& v : presetViews) {
        if (name && strcasecmp(v.label, name) == 0) {
            if (vd) ApplyPreset(vd, v);
            return 0;
        }
    }
    return 1;
}

// Built on the first call into a function-local static and reused after, so the pointer stays
// valid. With the table as it stands it reads "Top Bottom Front Rear Right Left Iso Tri";
// PresetName in the view splits it at spaces, so a label must not contain one.
const char* PresetViewNames() {
    static std::string names;
    if (names.empty())
        for (const PRESET_VIEW& v : presetViews) names += (names.empty() ? "" : " ") + std::string(v.label);
    return names.c_str();
}

// Afterwards DF_VECTORS is always the opposite of the DF_LIGHTING and DF_BACKFACE pair.
void SetFlatShade(VIEW_DATA* vd, bool on) {
    // Flat shading culls back faces; outlines show them all.
    SetFlag(vd, DF_LIGHTING | DF_BACKFACE, on);
    SetFlag(vd, DF_VECTORS, !on);
}

// Null when the view has no view data, or when the record or the dialog cannot be made or
// finished. Each box starts from the view's flags and drag fields, so it agrees with what the view
// shows, which CB_ChangeView relies on.
WINDOW* MakeChangeDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    CHANGE_DLG* cd = static_cast<CHANGE_DLG*>(NewDialogRecord(sizeof(CHANGE_DLG)));
    if (!cd) return nullptr;
    cd->view = view;
    WINDOW* dlg = BeginDesignDialog(x, y, VT_W, VT_H, WF_CLOSEBOX | 0x800, " Viewing Transformation", 3,
                                    EF_ChangeView, cd);
    if (!dlg) return nullptr;
    cd->dialog = dlg;
    const uint32_t df = vd->displayFlags;
    // Each row moves down by ROW_H plus a gap: the first row sits at 12, the second at 12 + 24 +
    // 12 = 48.
    int row = 12;
    cd->resolution = CheckBox(dlg, VT_COL1, row, "Resolution", VD_RESOLUTION, cd, CB_ChangeView, df & DF_STEP);
    // The field edits vd->triangleStep in place; DefineEditRange limits it to 1 ... 999, and
    // CB_ChangeView checks the range again before it stores.
    cd->step = MakeTextEdit(dlg, VT_COL2, row, 70, ROW_H, TE_SHORT, &vd->triangleStep, 3, VD_STEP, CB_ChangeView);
    if (cd->step) {
        DefineEditRange(cd->step, 1, 999);
        cd->step->auxData = cd;
    }
    row += ROW_H + 12;
    cd->extents = CheckBox(dlg, VT_COL1, row, "Extents", VD_EXTENTS, cd, CB_ChangeView, vd->dragExtents);
    cd->perspective =
        CheckBox(dlg, VT_COL2, row, "Perspective", VD_PERSPECTIVE, cd, CB_ChangeView, vd->projection == 0);
    row += ROW_H + 10;
    cd->normals = CheckBox(dlg, VT_COL1, row, "Normals", VD_NORMALS, cd, CB_ChangeView, df & DF_NORMALS);
    // Off in the vector display every view starts in.
    cd->flat = CheckBox(dlg, VT_COL2, row, "Flat shade", VD_FLAT, cd, CB_ChangeView, df & DF_LIGHTING);
    row += ROW_H + 10;
    // The box always starts checked, and dragDoubleBuffer is forced to 1 on the next line so that
    // the box and the view agree even when the view had it off.
    cd->doubleBuffer = CheckBox(dlg, VT_COL1, row, "Double Buffer", VD_DOUBLEBUF, cd, CB_ChangeView, true);
    vd->dragDoubleBuffer = 1;
    row += ROW_H + 10;
    cd->movingParts = CheckBox(dlg, VT_COL1, row, "Draw parts while moving", VD_MOVING_PARTS, cd, CB_ChangeView,
                               vd->dragParts);
    row += ROW_H + 18;
    // This label has no callback but still goes into the parts list, so EndDesignDialog lays it
    // out with the rest.
    WINDOW* kbka = Label(dlg, VT_COL1, row, 140, "KB/KA Only:");
    row += ROW_H + 4;
    cd->hatch = CheckBox(dlg, VT_COL1, row, "Hatch", VD_HATCH, cd, CB_ChangeView, df & DF_HATCH);
    cd->fill = CheckBox(dlg, VT_COL2, row, "Fill", VD_FILL, cd, CB_ChangeView, df & DF_FILL);
    row += ROW_H + 22;

    // 11 fixed controls, one button per preset and Reset: 11 + 8 + 1 = 20, and n ends exactly at
    // that count.
    WINDOW* parts[11 + PRESET_COUNT + 1];
    int n = 0;
    for (WINDOW* w : {cd->resolution, cd->step, cd->extents, cd->perspective, cd->normals, cd->flat,
                      cd->doubleBuffer, cd->movingParts, kbka, cd->hatch, cd->fill})
        parts[n++] = w;
    for (int i = 0; i < PRESET_COUNT; i++) {
        // Even indices go in the left column and odd ones in the right, one pair per row. For
        // example, i = 5 (Left) lands at x 152, y row + 2 * 38.
        const int bx = (i % 2) ? VT_COL2 : VT_COL1, by = row + (i / 2) * (VT_BUTTON_H + 8);
        parts[n++] = MakePushButton(dlg, bx, by, VT_BUTTON_W, VT_BUTTON_H, presetViews[i].label, presetViews[i].id, cd, CB_ChangeView);
    }
    // Skips the four rows of buttons: 8 / 2 * 38 + 10 = 162 pixels.
    row += (PRESET_COUNT / 2) * (VT_BUTTON_H + 8) + 10;
    // Centred from the width: (300 - 6 - 128) / 2 = 83.
    parts[n++] = MakePushButton(dlg, (VT_W - 6 - VT_BUTTON_W) / 2, row, VT_BUTTON_W, VT_BUTTON_H, "Reset", VD_RESET, cd, CB_ChangeView);
    return EndDesignDialog(dlg, parts, n) ? dlg : nullptr;
}

static int EF_ChangeView(int event, WINDOW* win, void*) {
    // Only hidden by its close box: View > Transformation shows it again.
    const CHANGE_DLG* cd = static_cast<CHANGE_DLG*>(win->userData);
    // Without the dialog the view's drags double-buffer, as the box starts.
    if (event == WE_DISPOSE && cd)
        if (VIEW_DATA* vd = DisposingDialogViewData(cd->view)) vd->dragDoubleBuffer = 1;
    // DialogEvent handles the rest for the VDLG_VIEW_TRANSFORM slot; a window without a record
    // passes a null view.
    return DialogEvent(event, win, cd ? cd->view : nullptr, VDLG_VIEW_TRANSFORM, 1);
}

// The check boxes set their display bit from their own state: the same as toggling
// while box and flag agree (the boxes start from the flags), and a box never says
// the opposite of what the view shows.
static int CB_ChangeView(int id, WINDOW*, void* record) {
    // The view data is looked up again on each call rather than kept, so once the view has no data
    // the callback does nothing.
    CHANGE_DLG* cd = static_cast<CHANGE_DLG*>(record);
    VIEW_DATA* vd = cd ? DialogViewData(cd->view) : nullptr;
    if (!vd) return 0;
    switch (id) {
    case VD_RESOLUTION: SetFlag(vd, DF_STEP, IsCheckboxSet(cd->resolution)); break;
    case VD_STEP: {
        // Starts from the current step, so if GetEditData leaves it untouched, or the typed value
        // is outside 1 ... 999 (such as 0), the old step stays.
        int16_t step = vd->triangleStep;
        GetEditData(cd->step, &step);
        if (step >= 1 && step <= 999) vd->triangleStep = step;
        break;
    }
    case VD_EXTENTS: {
        const bool on = IsCheckboxSet(cd->extents);
        SetFlag(vd, DF_EXTENTS, on);
        vd->dragExtents = on ? 1 : 0;  // what the drags end in, also once the dialog is gone
        break;
    }
    // The opposite of the check box: checked means projection 0.
    case VD_PERSPECTIVE: vd->projection = IsCheckboxSet(cd->perspective) ? 0 : 1; break;
    case VD_NORMALS: SetFlag(vd, DF_NORMALS, IsCheckboxSet(cd->normals)); break;
    case VD_FLAT: SetFlatShade(vd, IsCheckboxSet(cd->flat)); break;
    case VD_HATCH: SetFlag(vd, DF_HATCH, IsCheckboxSet(cd->hatch)); break;
    case VD_FILL: SetFlag(vd, DF_FILL, IsCheckboxSet(cd->fill)); break;
    case VD_DOUBLEBUF:
        vd->dragDoubleBuffer = IsCheckboxSet(cd->doubleBuffer) ? 1 : 0;
        return 0;  // the next drag reads it; nothing to draw now
    case VD_MOVING_PARTS:
        vd->dragParts = IsCheckboxSet(cd->movingParts) ? 1 : 0;
        return 0;  // likewise
    // The current transform becomes the saved one, and then the saved copy's scale is set to 1 and
    // its translation to 0, so a second Reset gives unit scale with no pan; the saved rotation is
    // not touched.
    case VD_RESET:
        vd->viewTransform = vd->savedTransform;
        for (int i = 0; i < 3; i++) {
            vd->savedTransform.scale[i] = 1.0f;
            vd->savedTransform.translation[i] = 0.0f;
        }
        ResetZooms(cd->view);  // the trackball rotation stays
        break;
    // The preset buttons arrive here with their table ids; an id that matches no preset returns
    // without a redraw.
    default: {
        const PRESET_VIEW* p = nullptr;
        for (const PRESET_VIEW& v : presetViews)
            if (v.id == id) p = &v;
        if (!p) return 0;
        ApplyPreset(vd, *p);
        break;
    }
    }
    // Every change that reaches this point alters the picture; the two drag-only settings returned
    // earlier.
    RedrawDialogView(cd->view);
    return 0;
}

// [SECTION] Configuration

static const int CF_W = 210, CF_H = 625;
// With a frame of 3 on each side, CF_INNER_W is 204 and CF_TEXT_W is 184.
static const int CF_X = 10, CF_VALUE_X = 96;   // labels, and what they name
static const int CF_INNER_W = CF_W - 2 * 3;
static const int CF_TEXT_W = CF_INNER_W - 2 * CF_X;

// The text capacity given to each fit display.
static const int CF_FIT_LEN = 120;  // characters of one fit line

// A greedy fill, word by word. Take "a b c" where only "a b" fits: with maxLines 2 the result is
// "a b" and "c"; with maxLines 1 it is "a b ...". Empty or all-space text gives no lines.
std::vector<std::string> WrapDesignText(const std::string& text, int font, int width, int maxLines) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    bool cut = false;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') i++;
        size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        if (i >= j) break;
        const std::string word = text.substr(i, j - i);
        const std::string joined = line.empty() ? word : line + " " + word;
        // A word is always taken onto an empty line, so a word wider than the width gets a line to
        // itself instead of stopping the loop.
        if (line.empty() || DesignTextWidth(joined.c_str(), font) <= width) {
            line = joined;
        } else {
            // When the next line would be the last one allowed, the loop stops and the line in
            // progress becomes the last, marked with " ...".
            if (int(lines.size()) + 1 == maxLines) {
                cut = true;
                break;
            }
            lines.push_back(line);
            line = word;
        }
        i = j;
    }
    if (!line.empty() && maxLines > 0) lines.push_back(cut ? line + " ..." : line);
    return lines;
}

// The fit of the current object, or under "All" of the union of the objects in model
// units (slice files are not measured, as in the batch check); nothing for an empty
// view. No drawing.
static void ShowConfigFit(CONFIG_DLG* cd) {
    VIEW_DATA* vd = DialogViewData(cd->view);
    std::vector<std::string> lines;
    std::string name;
    // In an empty view, name and lines stay empty, so the loop below clears every display.
    if (vd && vd->objectCount > 0) {
        const OBJ_HEADER* obj = vd->current;
        name = std::string("Fit of ") + (obj ? obj->name : "All") + ":";
        EXTENTS measured;
        // For one object its kind decides. Under "All", MeasurableExtents fills measured, and a
        // false result means the union cannot be measured.
        if (obj ? !VatFitApplies(obj->kind) : !MeasurableExtents(vd->objects, vd->objectCount, &measured)) {
            lines = {"Fits: not checked (slice units)"};
        } else {
            const VATFIT f = ComputeVatFit(obj ? obj->extents : measured, viewConfig);
            const int font = IDEF(ID_CBFont);
            lines = WrapDesignText(VatFitText(f), font, CF_TEXT_W - 4, CONFIG_FIT_LINES);
            const std::string hint = UnitsHintText(f);
            // The hint only gets the lines the fit text left: if the fit took 5, the hint is
            // wrapped into at most 2.
            const int left = CONFIG_FIT_LINES - int(lines.size());
            if (!hint.empty() && left > 0)
                for (const std::string& l : WrapDesignText(hint, font, CF_TEXT_W - 4, left)) lines.push_back(l);
        }
    }
    TD_SetText(cd->fitName, name.c_str());
    // Every line is set, with "" when unused, so a shorter fit leaves no text from an earlier,
    // longer one.
    for (int i = 0; i < CONFIG_FIT_LINES; i++)
        TD_SetText(cd->fit[i], size_t(i) < lines.size() ? lines[size_t(i)].c_str() : "");
}

// The dialog is recognised by its event function, so null or any other window gets null, and
// UpdateConfigFit then does nothing.
static CONFIG_DLG* ConfigOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_ConfigView ? static_cast<CONFIG_DLG*>(dialog->userData) : nullptr;
}

// ShowConfigFit only sets the texts; this also redraws the name and every fit line.
void UpdateConfigFit(WINDOW* dialog) {
    CONFIG_DLG* cd = ConfigOf(dialog);
    if (!cd) return;
    ShowConfigFit(cd);
    TK_Redraw(cd->fitName);
    for (WINDOW* line : cd->fit) TK_Redraw(line);
}

// Reads viewConfig's texts again, because SetViewConfig may have changed them with the machine or
// the units.
static void ShowVatTexts(CONFIG_DLG* cd) {
    const char* texts[3] = {viewConfig.vatXText, viewConfig.vatYText, viewConfig.vatZText};
    for (int i = 0; i < 3; i++) {
        TD_SetText(cd->vat[i], texts[i]);
        TK_Redraw(cd->vat[i]);
    }
}

WINDOW* MakeConfigDlg(WINDOW* view, int x, int y) {
    CONFIG_DLG* cd = static_cast<CONFIG_DLG*>(NewDialogRecord(sizeof(CONFIG_DLG)));
    if (!cd) return nullptr;
    cd->view = view;
    // Zeroed before the snap fields are bound to these floats, so the fields always open at 0.
    for (float& s : viewConfig.snapOrigin) s = 0.0f;
    WINDOW* dlg =
        BeginDesignDialog(x, y, CF_W, CF_H, WF_CLOSEBOX | 0x800, " Configuration", 3, EF_ConfigView, cd);
    if (!dlg) return nullptr;
    cd->dialog = dlg;
    int row = 12;
    WINDOW* machineLabel = Label(dlg, CF_X, row, CF_VALUE_X - CF_X - 6, "Machine:");
    static const struct {
        const char* name;
        int code;
    } machines[] = {{"KE", MACHINE_KE}, {"KD", MACHINE_KD}, {"KC/KF", MACHINE_KC}, {"KB", MACHINE_KB}, {"KA", MACHINE_KA}};
    // The first item made becomes the head of the list; each later call is given that head.
    TK_ITEM* items = nullptr;
    for (const auto& m : machines) {
        TK_ITEM* it = AddMenuItem(items, m.name, 0, nullptr, short(m.code), nullptr, nullptr, nullptr);
        if (!items) items = it;
    }
    // The menu opens on viewConfig.machineType, and each item's id is its machine code, which
    // CB_ConfigView hands straight to SetViewConfig.
    cd->machine = items ? MakeMenuButton(dlg, CF_VALUE_X, row + 2, items, viewConfig.machineType, CB_ConfigView, cd)
                        : nullptr;
    row += ROW_H + 12;
    WINDOW* unitsLabel = Label(dlg, CF_X, row, CF_VALUE_X - CF_X - 6, "Units:");
    cd->units = MakeUnitsMenu(dlg, CF_VALUE_X, row + 2, viewConfig.units == UNITS_IN ? "in" : "mm", CFG_UNITS_IN,
                              CB_ConfigView, cd);
    row += ROW_H + 18;
    WINDOW* vatLabel = Label(dlg, CF_X, row, CF_TEXT_W, "Vat size:");
    row += ROW_H + 2;
    const char* vatTexts[3] = {viewConfig.vatXText, viewConfig.vatYText, viewConfig.vatZText};
    // A fixed-width font keeps the right-aligned figures in one column.
    const int fixedFont = IDEF(ID_TextFont1 + 3);
    for (int i = 0; i < 3; i++) {
        cd->vat[i] = MakeTextDsp(dlg, CF_X, row, CF_TEXT_W, ROW_H - 2, vatTexts[i], 79, fixedFont, int(SYSCLR[7]),
                                 TD_BORDER);
        row += ROW_H;
    }
    row += 12;
    cd->vatDisplay = CheckBox(dlg, CF_X, row, "Vat display", CFG_VAT, cd, CB_ConfigView, viewConfig.vatDisplay);
    row += ROW_H + 20;
    WINDOW* snapLabel = Label(dlg, CF_X, row, CF_TEXT_W, "Snap origin:");
    row += ROW_H + 4;
    static const char* const axis[3] = {"X:", "Y:", "Z:"};
    WINDOW* axisLabels[3];
    for (int i = 0; i < 3; i++) {
        axisLabels[i] = Label(dlg, CF_X, row, 30, axis[i]);
        // Each field edits viewConfig.snapOrigin[i] in place, with ids CFG_SNAP_X + i: 5, 6, 7.
        cd->snap[i] = MakeTextEdit(dlg, CF_X + 36, row, CF_TEXT_W - 36, ROW_H, TE_REAL, &viewConfig.snapOrigin[i], 0,
                                   CFG_SNAP_X + i, CB_ConfigView);
        if (cd->snap[i]) {
            DefineEditRange(cd->snap[i], -10000.0f, 10000.0f);
            cd->snap[i]->auxData = cd;
        }
        row += ROW_H + 6;
    }
    row += 12;
    cd->snapToOrigin =
        CheckBox(dlg, CF_X, row, "Snap to origin", CFG_SNAP, cd, CB_ConfigView, viewConfig.snapToOrigin);
    row += ROW_H + 18;
    // Sized for the object's name plus the "Fit of " and ":" around it.
    cd->fitName = MakeTextDsp(dlg, CF_X, row, CF_TEXT_W, ROW_H, "", OBJ_NAME_LEN + 12, IDEF(ID_CBFont),
                              int(SYSCLR[7]), 0);
    row += ROW_H;
    for (WINDOW*& line : cd->fit) {
        line = MakeTextDsp(dlg, CF_X, row, CF_TEXT_W, ROW_H - 4, "", CF_FIT_LEN, IDEF(ID_CBFont), int(SYSCLR[7]), 0);
        row += ROW_H - 4;
    }
    // 25 entries, in order: each label before the control it names, then the fit name and its
    // seven lines.
    WINDOW* parts[] = {machineLabel, cd->machine, unitsLabel,    cd->units,     vatLabel,      cd->vat[0],
                       cd->vat[1],   cd->vat[2],  cd->vatDisplay, snapLabel,    axisLabels[0], cd->snap[0],
                       axisLabels[1], cd->snap[1], axisLabels[2], cd->snap[2],  cd->snapToOrigin, cd->fitName,
                       cd->fit[0], cd->fit[1], cd->fit[2], cd->fit[3], cd->fit[4], cd->fit[5], cd->fit[6]};
    // Ties the seven fit entries written out above to the constant.
    static_assert(CONFIG_FIT_LINES == 7, "the parts list names every fit line");
    if (!cd->machine) {
        // MakeMenuButton took the items only when it succeeded.
        while (items) {
            // next is read before the item is disposed of.
            TK_ITEM* next = items->next;
            DisposeMenuItem(items);
            items = next;
        }
    }
    // The fit is filled in only once the dialog has been built.
    if (!EndDesignDialog(dlg, parts, int(sizeof parts / sizeof parts[0]))) return nullptr;
    ShowConfigFit(cd);
    return dlg;
}

static int EF_ConfigView(int event, WINDOW* win, void*) {
    // Only hidden by its close box: View > Configuration shows it again.
    const CONFIG_DLG* cd = static_cast<CONFIG_DLG*>(win->userData);
    // DialogEvent handles the rest for the VDLG_CONFIG slot.
    return DialogEvent(event, win, cd ? cd->view : nullptr, VDLG_CONFIG, 1);
}

// w tells the machine menu and the units menu apart (their ids overlap the others').
static int CB_ConfigView(int id, WINDOW* w, void* record) {
    // The two window checks must come before the switch because of the overlapping ids. After a
    // change of machine or units the view, the vat texts and the fit are all shown again.
    CONFIG_DLG* cd = static_cast<CONFIG_DLG*>(record);
    if (!cd) return 0;
    if (w && w == cd->machine) {
        SetViewConfig(id, viewConfig.units);
        RedrawDialogView(cd->view);
        ShowVatTexts(cd);
        UpdateConfigFit(cd->dialog);
        return 0;
    }
    if (w && w == cd->units) {
        // The item's text decides: the ids follow the unit table in force when the
        // menu was made, which need not be the inch table.
        char name[8];
        TD_GetText(w, name, sizeof name);
        // Any text but "in" selects millimetres.
        SetViewConfig(viewConfig.machineType, strcmp(name, "in") == 0 ? UNITS_IN : UNITS_MM);
        RedrawDialogView(cd->view);
        ShowVatTexts(cd);
        UpdateConfigFit(cd->dialog);
        return 0;
    }
    switch (id) {
    case CFG_VAT:
        // The vat outline is drawn in the view, so this one setting redraws it; the snap settings
        // change no picture.
        viewConfig.vatDisplay = IsCheckboxSet(cd->vatDisplay);
        RedrawDialogView(cd->view);
        break;
    case CFG_SNAP: viewConfig.snapToOrigin = IsCheckboxSet(cd->snapToOrigin); break;
    case CFG_SNAP_X:
    case CFG_SNAP_Y:
    case CFG_SNAP_Z: {
        // The ids 5 ... 7 map to indices 0 ... 2 (CFG_SNAP_Y gives 1). A value outside ±10000
        // keeps the old one, and from Z, (2 + 1) % 3 sends the focus back to X.
        const int i = id - CFG_SNAP_X;
        float v = viewConfig.snapOrigin[i];
        GetEditData(cd->snap[i], &v);
        if (v >= -10000.0f && v <= 10000.0f) viewConfig.snapOrigin[i] = v;
        // Typing moves on X -> Y -> Z -> X.
        SendEvent(WE_TAKE_FOCUS, cd->snap[(i + 1) % 3], nullptr);
        break;
    }
    default: break;
    }
    return 0;
}
