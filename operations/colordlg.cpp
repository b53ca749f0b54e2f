// colordlg.cpp - the light dialog and the object colour dialog of the view.
#include "operations/colordlg.h"

#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "operations/dlgview.h"
#include "toolkit/itemdefs.h"
#include "formats/scene.h"
#include "formats/sliced.h"
#include "toolkit/slider.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textlist.h"
#include "toolkit/tkwidget.h"
#include "render/viewcolor.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

static int EF_LightView(int event, WINDOW* win, void* data);
static int CB_LightView(int id, WINDOW* w, void* record);
static int EF_ColorDlg(int event, WINDOW* win, void* data);
static int CB_ColorDlg(int code, WINDOW* list, void* record);



// [SECTION] Light dialog

// Design-space layout: five sliders in a column, the preset buttons beside them.
static const int LD_W = 365, LD_H = 330;
static const int LD_SLIDER_X = 10, LD_SLIDER_Y = 6, LD_SLIDER_STEP = 57;
static const int LD_BUTTON_X = 263, LD_BUTTON_W = 88, LD_BUTTON_H = 28, LD_BUTTON_STEP = 38;

static LIGHT_DLG* LightOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_LightView ? static_cast<LIGHT_DLG*>(dialog->userData) : nullptr;
}

static void SetLightSliders(LIGHT_DLG* ld, float x, float y, float z) {
    const float v[3] = {x, y, z};
    for (int i = 0; i < 3; i++) {
        ld->pos[i] = v[i];
        SetSliderValue(ld->position[i], v[i]);
    }
}

WINDOW* MakeLightDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    LIGHT_DLG* ld = static_cast<LIGHT_DLG*>(NewDialogRecord(sizeof(LIGHT_DLG)));
    if (!ld) return nullptr;
    ld->view = view;
    SetLightNormal(vd, 0.5f, 0.5f, 0.5f);
    for (int i = 0; i < 3; i++) ld->pos[i] = vd->lightPosition[i];
    ld->intensityValue = vd->lightIntensity;
    ld->ambientValue = vd->lightAmbient;

    WINDOW* dlg =
        BeginDesignDialog(x, y, LD_W, LD_H, WF_CLOSEBOX | 0x800, " Light Position", 3, EF_LightView, ld);
    if (!dlg) return nullptr;
    ld->dialog = dlg;
    static const char* const posLabels[3] = {"Left/Right", "Above/Below", "Front/Back"};
    for (int i = 0; i < 3; i++)
        ld->position[i] = MakeSlider(dlg, LD_SLIDER_X, LD_SLIDER_Y + i * LD_SLIDER_STEP, 1, -1.0f, 1.0f, &ld->pos[i],
                                     posLabels[i], short(LDLG_LEFTRIGHT + i), ld, CB_LightView);
    ld->intensity = MakeSlider(dlg, LD_SLIDER_X, LD_SLIDER_Y + 3 * LD_SLIDER_STEP, 1, 0.0f, 1.0f,
                               &ld->intensityValue, "Intensity", LDLG_INTENSITY, ld, CB_LightView);
    ld->ambient = MakeSlider(dlg, LD_SLIDER_X, LD_SLIDER_Y + 4 * LD_SLIDER_STEP, 1, 0.0f, 1.0f, &ld->ambientValue,
                             "Ambient", LDLG_AMBIENT, ld, CB_LightView);
    static const struct {
        const char* text;
        int id;
    } presets[] = {{"Left", LDLG_LEFT},   {"Right", LDLG_RIGHT}, {"Above", LDLG_ABOVE}, {"Below", LDLG_BELOW},
                   {"Front", LDLG_FRONT}, {"Back", LDLG_BACK},   {"Reset", LDLG_RESET}};
    WINDOW* parts[5 + 7];
    int n = 0;
    for (WINDOW* s : {ld->position[0], ld->position[1], ld->position[2], ld->intensity, ld->ambient}) parts[n++] = s;
    for (int i = 0; i < 7; i++) {
        // Reset sits a little apart from the six directions.
        const int by = LD_SLIDER_Y + i * LD_BUTTON_STEP + (i == 6 ? 10 : 0);
        parts[n++] = MakePushButton(dlg, LD_BUTTON_X, by, LD_BUTTON_W, LD_BUTTON_H, presets[i].text, presets[i].id, ld, CB_LightView);
    }
    return EndDesignDialog(dlg, parts, n) ? dlg : nullptr;
}

static int EF_LightView(int event, WINDOW* win, void*) {
    // Only hidden by its close box: Light Position shows it again.
    const LIGHT_DLG* ld = static_cast<LIGHT_DLG*>(win->userData);
    return DialogEvent(event, win, ld ? ld->view : nullptr, VDLG_LIGHT, 1);
}

// Takes the three position sliders as the light position (normalised into the
// view's light normal) and redraws the view.
static void UpdateLightPos(WINDOW* dialog) {
    LIGHT_DLG* ld = LightOf(dialog);
    VIEW_DATA* vd = ld ? DialogViewData(ld->view) : nullptr;
    if (!vd) return;
    for (int i = 0; i < 3; i++) ld->pos[i] = GetSliderValue(ld->position[i]);
    SetLightNormal(vd, ld->pos[0], ld->pos[1], ld->pos[2]);
    RedrawDialogView(ld->view);
}

static int CB_LightView(int id, WINDOW*, void* record) {
    LIGHT_DLG* ld = static_cast<LIGHT_DLG*>(record);
    VIEW_DATA* vd = ld ? DialogViewData(ld->view) : nullptr;
    if (!vd) return 0;
    float preset[3];
    switch (id) {
    case LDLG_LEFTRIGHT:
    case LDLG_ABOVEBELOW:
    case LDLG_FRONTBACK: UpdateLightPos(ld->dialog); return 0;
    case LDLG_AMBIENT:
    case LDLG_INTENSITY:
        vd->lightAmbient = ld->ambientValue;
        vd->lightIntensity = ld->intensityValue;
        RedrawDialogView(ld->view);
        return 0;
    case LDLG_FRONT: preset[0] = 0, preset[1] = 0, preset[2] = 1; break;
    case LDLG_BACK: preset[0] = 0, preset[1] = 0, preset[2] = -1; break;
    case LDLG_ABOVE: preset[0] = 0, preset[1] = 1, preset[2] = 0; break;
    case LDLG_BELOW: preset[0] = 0, preset[1] = -1, preset[2] = 0; break;
    case LDLG_RIGHT: preset[0] = 1, preset[1] = 0, preset[2] = 0; break;
    case LDLG_LEFT: preset[0] = -1, preset[1] = 0, preset[2] = 0; break;
    case LDLG_RESET: preset[0] = preset[1] = preset[2] = 0.5f; break;
    default: return 0;
    }
    SetLightSliders(ld, preset[0], preset[1], preset[2]);
    SetLightNormal(vd, preset[0], preset[1], preset[2]);
    // Only lit faces show the light; vector display would redraw for nothing.
    if (vd->displayFlags & DF_LIGHTING) RedrawDialogView(ld->view);
    return 0;
}

// [SECTION] Object colour dialog

static const int CD_W = 195, CD_H = 330;
static const int CD_LIST_X = 10, CD_LIST_Y = 40, CD_LIST_W = 170, CD_LIST_H = 250;
static const int CD_NAME_LEN = OBJ_NAME_LEN + 16;  // an object name or "Not Selected"

static COLOR_DLG* ColorOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_ColorDlg ? static_cast<COLOR_DLG*>(dialog->userData) : nullptr;
}

// Fills a text list with the thirteen colour names in table order.
static void MakeViewColorList(WINDOW* list) {
    TK_LIST_DISPLAY* l = TextListOf(list);
    if (!l) return;
    for (int i = 0; i < VIEW_COLOR_COUNT; i++) AddTextItem(ViewColorData[i].name, l);
}

// The colour index the dialog shows for obj, or -1 when it shows none (an STL
// object's colour is only offered while its faces or outlines are drawn in it).
static int ShownColor(const VIEW_DATA* vd, OBJ_HEADER* obj) {
    int c;
    if (obj->kind == OBJ_STL) {
        if (!(vd->displayFlags & (DF_VECTORS | DF_LIGHTING))) return -1;
        c = AsSTL(obj)->color;
    } else {
        SLICED_SEL* sel = SlicedSelection(obj);
        if (!sel) return -1;
        c = sel->color;
    }
    // An unset colour (-1) is drawn in colour 0.
    return c >= 0 && c < VIEW_COLOR_COUNT ? c : 0;
}

// Name text and list for the view's current object; no drawing.
static void ShowCurrent(COLOR_DLG* cd, const VIEW_DATA* vd) {
    TK_LIST_DISPLAY* l = TextListOf(cd->list);
    if (l) DeleteTextItems(0, l->count - 1, l, 0);
    if (!vd || !vd->current) {
        TD_SetText(cd->name, "Not Selected");
        return;
    }
    TD_SetText(cd->name, vd->current->name);
    MakeViewColorList(cd->list);
    const int c = ShownColor(vd, vd->current);
    if (c >= 0) SelectItem(cd->list, c);
}

WINDOW* MakeColorDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    COLOR_DLG* cd = static_cast<COLOR_DLG*>(NewDialogRecord(sizeof(COLOR_DLG)));
    if (!cd) return nullptr;
    cd->view = view;
    WINDOW* dlg = BeginDesignDialog(x, y, CD_W, CD_H, WF_CLOSEBOX, " Set Colors", 2, EF_ColorDlg, cd);
    if (!dlg) return nullptr;
    SetWinBorderAttribs(dlg, 3, -1, -1);
    cd->dialog = dlg;
    const int innerW = CD_W - 2 * 3;
    cd->name = MakeTextDsp(dlg, 5, 10, innerW - 10, 22, "Not Selected", CD_NAME_LEN, IDEF(ID_CBFont),
                           int(SYSCLR[7]), TD_BORDER | TD_CENTER);
    cd->list = MakeTextList(dlg, CD_LIST_X, CD_LIST_Y, CD_LIST_W, CD_LIST_H, VIEW_COLOR_COUNT + 1, 16, 0, 0, 0, 1,
                            TL_SINGLE);
    WINDOW* parts[] = {cd->name, cd->list};
    if (!EndDesignDialog(dlg, parts, 2)) return nullptr;
    cd->list->auxData = cd;
    SetTextListUserCallFunc(cd->list, CB_ColorDlg);
    MakeViewColorList(cd->list);
    if (vd->current) ShowCurrent(cd, vd);
    return dlg;
}

static int EF_ColorDlg(int event, WINDOW* win, void*) {
    // The close box closes and frees it.
    const COLOR_DLG* cd = static_cast<COLOR_DLG*>(win->userData);
    return DialogEvent(event, win, cd ? cd->view : nullptr, VDLG_COLORS, 0);
}

// The list's callback: code 1 gives the current object the selected colour.
static int CB_ColorDlg(int code, WINDOW* list, void* record) {
    COLOR_DLG* cd = static_cast<COLOR_DLG*>(record);
    VIEW_DATA* vd = cd ? DialogViewData(cd->view) : nullptr;
    if (code != 1 || !vd || !vd->current) return 0;
    const int c = FindSelectedItem(list, 0);
    if (c < 0 || c >= VIEW_COLOR_COUNT) return 0;  // the press took the selection away
    OBJ_HEADER* obj = vd->current;
    if (obj->kind == OBJ_STL) {
        if (vd->displayFlags & (DF_VECTORS | DF_LIGHTING)) AsSTL(obj)->color = c;
    } else {
        SetSlicedColors(obj, c);
    }
    // The current object is drawn in the highlight colour: leave it unselected so
    // that the new colour shows at once.
    UnhiliteObject(obj);
    vd->current = nullptr;
    WINDOW* view = cd->view;
    WINDOW* dialog = cd->dialog;
    // The view's listener refreshes its dialogs, this one among them; without a
    // listener only this one shows the change.
    DocChanged(vd, DOC_CHANGED_LOOK | DOC_CHANGED_SELECTION);
    if (!vd->listener) UpdateCrampsDlg(dialog);
    RedrawDialogView(view);
    return 0;
}

void UpdateCrampsDlg(WINDOW* dialog) {
    COLOR_DLG* cd = ColorOf(dialog);
    if (!cd) return;
    ShowCurrent(cd, DialogViewData(cd->view));
    TK_Redraw(dialog);
}
