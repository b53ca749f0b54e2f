// layersdlg.cpp - the Layer Selection dialog.
#include "operations/layersdlg.h"

#include <cstdio>
#include <cstring>

#include "formats/bff.h"
#include "formats/sli.h"
#include "operations/dlgview.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/focus.h"
#include "toolkit/itemdefs.h"
#include "toolkit/slider.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textlist.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"
#include "render/viewcolor.h"

// Declared ahead so that BlockDlgOf can recognise the dialog by its event function.
static int EF_BlockDlg(int event, WINDOW* win, void* data);

// [SECTION] Block lists
static void FillBlockList(WINDOW* list, const OBJ_HEADER* obj) {
    TK_LIST_DISPLAY* l = TextListOf(list);
    if (!l) return;
    // The list is emptied first, so calling it again replaces the contents instead of appending.
    if (l->count > 0) DeleteTextItems(0, l->count - 1, l, 0);
    std::vector<int> codes;
    LayerBlockTypes(obj, &codes);
    for (int c : codes) {
        char name[16];
        // Types whose name comes back empty are skipped, so the list can be shorter than codes.
        LayerBlockName(obj->kind, c, name);
        if (name[0]) AddTextItem(name, l);
    }
}

void MakeSLIBlockList(WINDOW* list, SLI_OBJ* obj) {
    if (obj) FillBlockList(list, &obj->head);
}
void MakeVECBlockList(WINDOW* list, VEC_OBJ* obj) {
    if (obj) FillBlockList(list, &obj->head);
}
void MakeBFFBlockList(WINDOW* list, BFF_OBJ* obj) {
    if (obj) FillBlockList(list, &obj->head);
}
void MakeSLCBlockList(WINDOW* list) {
    TK_LIST_DISPLAY* l = TextListOf(list);
    if (!l) return;
    if (l->count > 0) DeleteTextItems(0, l->count - 1, l, 0);
    // An SLC object always has the single block type "CB".
    AddTextItem("CB", l);
}

// [SECTION] The dialog
// Design-space layout: name on top, block and colour lists side by side, the two
// check boxes, the three sliders in a column with the range buttons beside them.
static const int BD_W = 400, BD_H = 486;
static const int BD_LIST_Y = 40, BD_LIST_W = 180, BD_LIST_H = 190;
static const int BD_BOX_Y = 240, BD_BOX_H = 24;
// The sliders sit at y 275, 332 and 389, one step of 57 apart.
static const int BD_SLIDER_X = 10, BD_SLIDER_Y = 275, BD_SLIDER_STEP = 57;
// The buttons sit at y 305, 343 and 399 beside the sliders, after the "Range Selection" label at
// 275.
static const int BD_BUTTON_X = 285, BD_BUTTON_W = 100, BD_BUTTON_H = 28;
static const int BD_NAME_LEN = 80;

BLOCK_DLG_DATA* BlockDlgOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_BlockDlg ? static_cast<BLOCK_DLG_DATA*>(dialog->userData) : nullptr;
}

static bool IsInView(const VIEW_DATA* vd, const OBJ_HEADER* obj) {
    // A null object never matches because the loop condition fails at once.
    for (int i = 0; obj && i < vd->objectCount; i++)
        if (vd->objects[i] == obj) return true;
    return false;
}

// The current object when it is of a sliced kind.
static OBJ_HEADER* SlicedCurrent(const VIEW_DATA* vd) {
    return vd && vd->current && IsSlicedKind(vd->current->kind) ? vd->current : nullptr;
}

// Where the visible range lives: the view's, or in per-object mode that of the object
// the dialog was made for (none when it has left the view).
static bool RangeTarget(BLOCK_DLG_DATA* bd, VIEW_DATA* vd, float** lo, float** hi, EXTENTS* range) {
    if (vd->displayFlags & DF_LAYER_PER_OBJECT) {
        // An object no longer in the view has no target, so no range is read from it or written to
        // it.
        SLICED_SEL* sel = IsInView(vd, bd->object) ? SlicedSelection(bd->object) : nullptr;
        if (!sel) return false;
        *lo = &sel->layerZMin;
        *hi = &sel->layerZMax;
        *range = bd->object->extents;
        return true;
    }
    // The bounds are brought up to date before they are copied.
    DocUpdateBounds(vd);
    *lo = &vd->layerZMin;
    *hi = &vd->layerZMax;
    *range = vd->bounds;
    return true;
}

// Range and value of the Min and Max sliders from the range they stand for.
static void BindRangeSliders(BLOCK_DLG_DATA* bd, VIEW_DATA* vd, int redraw) {
    float *lo = nullptr, *hi = nullptr;
    EXTENTS e{};
    const bool bound = vd && RangeTarget(bd, vd, &lo, &hi, &e);
    // Without a target, for example when the per-object object has left the view, the sliders
    // still span the view's bounds, and their values become those limits.
    if (!bound && vd) {
        DocUpdateBounds(vd);
        e = vd->bounds;
    }
    float zmin = e.zmin, zmax = e.zmax;
    // A single layer (or an empty view) still gets a slider that can move.
    if (!(zmax > zmin)) zmax = zmin + 1.0f;
    bd->lowValue = bound ? *lo : zmin;
    bd->highValue = bound ? *hi : zmax;
    // A stored range outside the limits is pulled in: low 2 with limits 3 to 8 becomes 3. Only
    // these two ends are clamped.
    if (bd->lowValue < zmin) bd->lowValue = zmin;
    if (bd->highValue > zmax) bd->highValue = zmax;
    // redraw is passed on to the slider; MakeBlockDlg passes 0 because the dialog is not yet
    // shown.
    ReInitSlider(bd->low, zmin, zmax, bd->lowValue, nullptr, redraw);
    ReInitSlider(bd->high, zmin, zmax, bd->highValue, nullptr, redraw);
}

// The object whose own range the sliders stand for in per-object mode, else null.
static OBJ_HEADER* PerObject(BLOCK_DLG_DATA* bd, VIEW_DATA* vd) {
    return (vd->displayFlags & DF_LAYER_PER_OBJECT) ? bd->object : nullptr;
}

// Writes the sliders' range into what they stand for.
static void StoreRange(BLOCK_DLG_DATA* bd, VIEW_DATA* vd) {
    float *lo, *hi;
    EXTENTS e;
    // Nothing is written when there is no target; the pointers themselves are unused, and
    // DocSetLayerRange does the writing.
    if (!RangeTarget(bd, vd, &lo, &hi, &e)) return;
    DocSetLayerRange(vd, PerObject(bd, vd), bd->lowValue, bd->highValue);
}

static void ClearList(WINDOW* list) {
    TK_LIST_DISPLAY* l = TextListOf(list);
    if (l && l->count > 0) DeleteTextItems(0, l->count - 1, l, 0);
}

static void FillColorList(WINDOW* list) {
    TK_LIST_DISPLAY* l = TextListOf(list);
    if (!l) return;
    if (l->count > 0) DeleteTextItems(0, l->count - 1, l, 0);
    // Item i is colour index i, which the colour handling in CB_BlockDlg relies on when it selects
    // and reads rows by index.
    for (int i = 0; i < VIEW_COLOR_COUNT; i++) AddTextItem(ViewColorData[i].name, l);
}

// Block list, colour list and name for the view's current object; no drawing.
static void ShowCurrent(BLOCK_DLG_DATA* bd, VIEW_DATA* vd) {
    OBJ_HEADER* cur = vd ? vd->current : nullptr;
    // Refreshed for a change of the same object (one of its own callbacks, often): the
    // lists keep what the user chose in them.
    TK_LIST_DISPLAY* shown = TextListOf(bd->blockList);
    // The same object with a filled block list returns early, so the user's block and colour
    // choices survive a refresh.
    if (cur && cur == bd->listed && shown && shown->count > 0) return;
    // Only a sliced object is recorded as listed, so a non-sliced current object is checked again
    // on every refresh.
    bd->listed = cur && IsSlicedKind(cur->kind) ? cur : nullptr;
    if (!cur) {
        TD_SetText(bd->name, "No Selection");
        ClearList(bd->blockList);
        ClearList(bd->colorList);
        return;
    }
    if (!IsSlicedKind(cur->kind)) {
        TD_SetText(bd->name, "Invalid Selection");
        ClearList(bd->blockList);
        ClearList(bd->colorList);
        return;
    }
    // Any sliced kind other than SLI, VEC and BFF gets the SLC list.
    switch (cur->kind) {
    case OBJ_SLI: MakeSLIBlockList(bd->blockList, AsSLI(cur)); break;
    case OBJ_VEC: MakeVECBlockList(bd->blockList, AsVEC(cur)); break;
    case OBJ_BFF: MakeBFFBlockList(bd->blockList, AsBFF(cur)); break;
    default: MakeSLCBlockList(bd->blockList); break;
    }
    FillColorList(bd->colorList);
    TD_SetText(bd->name, cur->name);
}

WINDOW* MakeBlockDlg(WINDOW* view, short x, short y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    BLOCK_DLG_DATA* bd = static_cast<BLOCK_DLG_DATA*>(NewDialogRecord(sizeof(BLOCK_DLG_DATA)));
    if (!bd) return nullptr;
    bd->view = view;
    // Fixed at creation: in per-object mode the range sliders keep following this object even
    // after the current object changes.
    bd->object = vd->current;
    bd->scaleValue = vd->layerScale;
    WINDOW* dlg = BeginDesignDialog(x, y, BD_W, BD_H, WF_CLOSEBOX, " Layer Selection", 3, EF_BlockDlg, bd);
    if (!dlg) return nullptr;
    bd->dialog = dlg;
    // 400 - 6 = 394 pixels inside the 3-pixel border.
    const int innerW = BD_W - 2 * 3;
    bd->name = MakeTextDsp(dlg, 5, 10, innerW - 10, 22, "No Selection", BD_NAME_LEN, IDEF(ID_CBFont),
                           int(SYSCLR[7]), TD_BORDER | TD_CENTER);
    bd->blockList = MakeTextList(dlg, 10, BD_LIST_Y, BD_LIST_W, BD_LIST_H, 40, 16, 0, 0, 0, BDLG_BLOCK,
                                 TL_SINGLE);
    // Room for every view colour plus one row.
    bd->colorList = MakeTextList(dlg, 20 + BD_LIST_W, BD_LIST_Y, BD_LIST_W, BD_LIST_H, VIEW_COLOR_COUNT + 1, 16, 0,
                                 0, 0, BDLG_COLOR, TL_SINGLE);
    // Each box is wide enough for its text plus the square (BD_BOX_H) and 12 pixels of spacing.
    const int boxW1 = DesignTextWidth("Show Only", IDEF(ID_CBFont)) + BD_BOX_H + 12;
    const int boxW2 = DesignTextWidth("Unhilight", IDEF(ID_CBFont)) + BD_BOX_H + 12;
    bd->showOnly = MakeCheck(dlg, 10, BD_BOX_Y, boxW1, BD_BOX_H, "Show Only", BDLG_SHOWONLY, bd, CB_BlockDlg);
    bd->unhilite = MakeCheck(dlg, 20 + BD_LIST_W, BD_BOX_Y, boxW2, BD_BOX_H, "Unhilight", BDLG_UNHILITE, bd, CB_BlockDlg);
    bd->scale = MakeSlider(dlg, BD_SLIDER_X, BD_SLIDER_Y, 1, 0.1f, 10.0f, &bd->scaleValue, "Scale", BDLG_SCALE, bd,
                           CB_BlockDlg);
    // A placeholder range of 0 to 1 until BindRangeSliders gives the real limits below.
    bd->low = MakeSlider(dlg, BD_SLIDER_X, BD_SLIDER_Y + BD_SLIDER_STEP, 1, 0.0f, 1.0f, &bd->lowValue, "Min",
                         BDLG_MIN, bd, CB_BlockDlg);
    bd->high = MakeSlider(dlg, BD_SLIDER_X, BD_SLIDER_Y + 2 * BD_SLIDER_STEP, 1, 0.0f, 1.0f, &bd->highValue, "Max",
                          BDLG_MAX, bd, CB_BlockDlg);
    WINDOW* label = MakeTextDsp(dlg, BD_BUTTON_X - 10, BD_SLIDER_Y, BD_BUTTON_W + 20, BD_BOX_H, "Range Selection", 0,
                                IDEF(ID_CBFont), int(SYSCLR[7]), TD_CENTER);
    bd->rangeMin = MakePushButton(dlg, BD_BUTTON_X, BD_SLIDER_Y + 30, BD_BUTTON_W, BD_BUTTON_H, "Range Min", BDLG_RANGE_MIN, bd, CB_BlockDlg);
    bd->rangeMax = MakePushButton(dlg, BD_BUTTON_X, BD_SLIDER_Y + 68, BD_BUTTON_W, BD_BUTTON_H, "Range Max", BDLG_RANGE_MAX, bd, CB_BlockDlg);
    bd->reset = MakePushButton(dlg, BD_BUTTON_X, BD_SLIDER_Y + 124, BD_BUTTON_W, BD_BUTTON_H, "Reset", BDLG_RESET, bd, CB_BlockDlg);
    WINDOW* parts[] = {bd->name, bd->blockList, bd->colorList, bd->showOnly, bd->unhilite, bd->scale,
                       bd->low, bd->high, label, bd->rangeMin, bd->rangeMax, bd->reset};
    if (!EndDesignDialog(dlg, parts, int(sizeof parts / sizeof parts[0]))) return nullptr;
    // The lists are handed the record and the callback only after EndDesignDialog succeeded, so
    // CB_BlockDlg receives bd as its record for list events too.
    bd->blockList->auxData = bd;
    bd->colorList->auxData = bd;
    SetTextListUserCallFunc(bd->blockList, CB_BlockDlg);
    SetTextListUserCallFunc(bd->colorList, CB_BlockDlg);
    // The lists and name come first, then the range; both run without drawing because the dialog
    // is not mapped yet.
    ShowCurrent(bd, vd);
    BindRangeSliders(bd, vd, 0);
    // Keyboard input starts in the Scale slider's field.
    if (TK_SLIDER* s = SliderOf(bd->scale)) SetKBFocus(s->field);
    return dlg;
}

static int EF_BlockDlg(int event, WINDOW* win, void*) {
    const BLOCK_DLG_DATA* bd = static_cast<BLOCK_DLG_DATA*>(win->userData);
    return DialogEvent(event, win, bd ? bd->view : nullptr, VDLG_LAYERS, 0);
}

static void FocusSlider(WINDOW* slider) {
    if (TK_SLIDER* s = SliderOf(slider)) SetKBFocus(s->field);
}

// The block type selected in the list, or -1.
static int SelectedBlock(BLOCK_DLG_DATA* bd, const OBJ_HEADER* obj) {
    const int item = FindSelectedItem(bd->blockList, 0);
    if (item < 0) return -1;
    // The code is looked up from the row's text, not its position, since unnamed types were left
    // out of the list.
    return LayerBlockCode(obj->kind, TL_ItemText(bd->blockList, item));
}

int CB_BlockDlg(int id, WINDOW*, void* record) {
    BLOCK_DLG_DATA* bd = static_cast<BLOCK_DLG_DATA*>(record);
    VIEW_DATA* vd = bd ? DialogViewData(bd->view) : nullptr;
    // Without a view record, no widget does anything.
    if (!vd) return 0;
    switch (id) {
    case BDLG_SCALE:
        bd->scaleValue = GetSliderValue(bd->scale);
        // After each slider change, focus moves Scale to Min, Min to Max and Max to Scale.
        FocusSlider(bd->low);
        DocSetLayerScale(vd, bd->scaleValue);
        return 0;
    case BDLG_MIN:
    case BDLG_MAX: {
        bd->lowValue = GetSliderValue(bd->low);
        bd->highValue = GetSliderValue(bd->high);
        // The other end is pulled along, never crossed.
        if (bd->highValue < bd->lowValue) {
            if (id == BDLG_MIN) {
                // Example: moving Min to 5 while Max is 3 sets Max to 5 as well.
                bd->highValue = bd->lowValue;
                SetSliderValue(bd->high, bd->highValue);
            } else {
                bd->lowValue = bd->highValue;
                SetSliderValue(bd->low, bd->lowValue);
            }
        }
        FocusSlider(id == BDLG_MIN ? bd->high : bd->scale);
        // Written at once, so the view follows every slider move.
        StoreRange(bd, vd);
        return 0;
    }
    default: break;
    }

    // All the remaining widgets act on a sliced current object and do nothing without one.
    OBJ_HEADER* obj = SlicedCurrent(vd);
    if (!obj) return 0;
    switch (id) {
    case BDLG_COLOR: {
        const int code = SelectedBlock(bd, obj);
        const int colour = FindSelectedItem(bd->colorList, 0);
        // Both a block and a colour row must be chosen, and the row must be a real colour index.
        if (code < 0 || colour < 0 || colour >= VIEW_COLOR_COUNT) return 0;
        DocSetBlockColor(vd, obj, code, colour);
        TK_Redraw(bd->dialog);
        return 0;
    }
    case BDLG_BLOCK: {
        const int code = SelectedBlock(bd, obj);
        // The colour list is cleared first so that it shows only the chosen block's own colour, or
        // nothing.
        ClearAllItems(bd->colorList);
        if (code >= 0) {
            const int colour = FindLayerBlockColor(obj, code);
            if (colour >= 0 && colour < VIEW_COLOR_COUNT) SelectItem(bd->colorList, colour);
        }
        TK_Redraw(bd->dialog);
        // With "Show Only" ticked, picking a block shows it alone; -1 shows all blocks again.
        DocShowBlockOnly(vd, obj, IsCheckboxSet(bd->showOnly) && code >= 0 ? code : -1);
        return 0;
    }
    case BDLG_SHOWONLY:
        if (!IsCheckboxSet(bd->showOnly)) {
            DocShowBlockOnly(vd, obj, -1);
        } else {
            const int code = SelectedBlock(bd, obj);
            // Ticking the box with no block chosen changes nothing until a block is picked.
            if (code < 0) return 0;
            DocShowBlockOnly(vd, obj, code);
        }
        return 0;
    case BDLG_UNHILITE:
        // The flag passed is true unless the box is ticked and the object is highlighted: a
        // cleared box always passes true.
        DocSetHighlight(vd, obj, !(IsCheckboxSet(bd->unhilite) && (obj->flags & OBJF_HILITE)));
        return 0;
    case BDLG_RANGE_MIN:
    case BDLG_RANGE_MAX: {
        float lo = bd->lowValue, hi = bd->highValue;
        // lo and hi start at the sliders' values; a 0 result leaves everything as it was.
        if (GetLayerSel(obj, &lo, &hi) == 0) return 0;
        if (id == BDLG_RANGE_MIN) {
            bd->lowValue = lo;
            SetSliderValue(bd->low, lo);
            bd->lowValue = GetSliderValue(bd->low);  // clamped into the slider's range
        } else {
            // Only the end of the pressed button is taken from the picks.
            bd->highValue = hi;
            SetSliderValue(bd->high, hi);
            bd->highValue = GetSliderValue(bd->high);
        }
        StoreRange(bd, vd);
        return 0;
    }
    case BDLG_RESET: {
        bd->scaleValue = 1.0f;
        SetSliderValue(bd->scale, 1.0f);
        DocUpdateBounds(vd);
        // The range goes back to the view's full bounds even in per-object mode; StoreRange then
        // writes it to whichever target applies.
        bd->lowValue = vd->bounds.zmin;
        bd->highValue = vd->bounds.zmax;
        SetSliderValue(bd->low, bd->lowValue);
        SetSliderValue(bd->high, bd->highValue);
        SetCheckboxOff(bd->showOnly);
        SetCheckboxOff(bd->unhilite);
        ClearAllItems(bd->colorList);
        TK_Redraw(bd->dialog);
        StoreRange(bd, vd);
        // The object's own layer settings are reset after the range has been stored.
        DocResetLayers(vd, obj);
        return 0;
    }
    default: return 0;
    }
}

void UpdateBlockDlg(WINDOW* dialog) {
    BLOCK_DLG_DATA* bd = BlockDlgOf(dialog);
    if (!bd) return;
    VIEW_DATA* vd = DialogViewData(bd->view);
    ShowCurrent(bd, vd);
    // The box decides the current object's highlight (a refresh never flips it).
    if (vd && vd->current) {
        // A ticked box removes the highlight on every refresh, and an unticked one sets it.
        if (IsCheckboxSet(bd->unhilite)) UnhiliteObject(vd->current);
        else HiliteObject(vd->current);
    }
    if (vd) {
        // Scale and range are read back from the view, so changes made elsewhere show up in the
        // sliders.
        bd->scaleValue = vd->layerScale;
        SetSliderValue(bd->scale, bd->scaleValue);
        BindRangeSliders(bd, vd, 0);
    }
    // A single redraw at the end, since everything above ran without drawing.
    TK_Redraw(dialog);
}
