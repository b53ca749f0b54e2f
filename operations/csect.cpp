// csect.cpp - the Cross Section dialog and the section plane.
#include "operations/csect.h"

#include <cstdio>
#include <cstdlib>

#include "operations/dlgview.h"
#include "platform/gfx.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/itemdefs.h"
#include "toolkit/menu.h"
#include "toolkit/slider.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"
#include "toolkit/focus.h"

// Declared ahead so that CSectOf can recognise the dialog by its event function and the maker can
// hand both functions to the toolkit before their bodies appear.
static int EF_QueryCSect(int event, WINDOW* win, void* data);
static int DC_QueryCSect(int id, WINDOW* w, void* record);

// [SECTION] Layout (design space)
static const int CS_W = 340, CS_H = 211, CS_ROW_H = 24;

// Gives the record only when the window's event function is this dialog's; a null or foreign
// window gives null, which the getters below turn into their defaults.
static CSECT_DLG_DATA* CSectOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_QueryCSect ? static_cast<CSECT_DLG_DATA*>(dialog->userData) : nullptr;
}

// [SECTION] Dialog
// The extents in use: the current object's, or the view's bounds in "All" mode.
static const EXTENTS* ExtentsInUse(VIEW_DATA* vd) { return vd->current ? &vd->current->extents : &vd->bounds; }

// Writes the chosen axis's bounds; any axis letter other than 'x' or 'y' reads the z bounds.
static void AxisRange(const EXTENTS* e, char axis, float* mn, float* mx) {
    *mn = axis == 'x' ? e->xmin : axis == 'y' ? e->ymin : e->zmin;
    *mx = axis == 'x' ? e->xmax : axis == 'y' ? e->ymax : e->zmax;
    // With a minimum of 5 and a maximum of 2, for example, the slider gets the range 5 to 5.
    if (*mx < *mn) *mx = *mn;  // empty view: bounds not yet widened
}

// What the dialog shows, into the document's section record (the renderer draws
// from there).
static void PublishSection(CSECT_DLG_DATA* cd, VIEW_DATA* vd) {
    // Reads every control afresh on each call. The level comes from the slider itself and is 0
    // when the slider could not be made, and each call tells the document its look changed.
    DOC_SECTION& s = vd->section;
    s.shown = IsCheckboxSet(cd->onOff) ? 1 : 0;
    s.solid = IsCheckboxSet(cd->solid) ? 1 : 0;
    s.axis = cd->axis;
    s.lines = cd->linesValue;
    s.level = GetCSectLevel(cd->dialog);
    DocChanged(vd, DOC_CHANGED_LOOK);
}

// Puts the level at the bottom of the axis range, so an axis change or a refresh drops the
// slider's old position; redraw is 0 when the caller redraws the whole dialog next.
static void ResetLevel(CSECT_DLG_DATA* cd, VIEW_DATA* vd, int redraw) {
    float mn, mx;
    AxisRange(ExtentsInUse(vd), cd->axis, &mn, &mx);
    cd->levelValue = mn;
    ReInitSlider(cd->level, mn, mx, mn, nullptr, redraw);
}

// The lines field and the slider are bound to the record's linesValue and levelValue, so these get
// their start values first: 10 lines, and the level at the lowest z of the extents in use. The
// menu items are linked into one list whose head is the first returned item, and the menu button
// takes them. The dialog ends by publishing the section, so the plane shows at once.
WINDOW* MakeQueryCSectDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    CSECT_DLG_DATA* cd = static_cast<CSECT_DLG_DATA*>(NewDialogRecord(sizeof(CSECT_DLG_DATA)));
    if (!cd) return nullptr;
    cd->view = view;
    cd->axis = 'z';
    cd->linesValue = 10;
    float mn, mx;
    AxisRange(ExtentsInUse(vd), 'z', &mn, &mx);
    cd->levelValue = mn;
    WINDOW* dlg = BeginDesignDialog(x, y, CS_W, CS_H, WF_CLOSEBOX, " Cross Section", 3, EF_QueryCSect, cd);
    if (!dlg) return nullptr;
    cd->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    cd->name = MakeTextDsp(dlg, 8, 6, CS_W - 24, CS_ROW_H, vd->current ? vd->current->name : "All", 40, font, color, 0);
    WINDOW* axisLabel = MakeLabel(dlg, 8, 40, 50, CS_ROW_H, "Axis", font, color);
    TK_ITEM* items = nullptr;
    static const char* const axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; i++) {
        TK_ITEM* it = AddMenuItem(items, axes[i], 0, nullptr, short(CSECT_AXIS_X + i), nullptr, nullptr, nullptr);
        if (!items) items = it;
    }
    // CSECT_AXIS_Z as the start choice matches cd->axis of 'z'.
    cd->axisMenu = items ? MakeMenuButton(dlg, 60, 42, items, CSECT_AXIS_Z, DC_QueryCSect, cd) : nullptr;
    WINDOW* linesLabel = MakeLabel(dlg, 150, 40, 60, CS_ROW_H, "Lines", font, color);
    cd->lines = MakeTextEdit(dlg, 212, 40, 80, CS_ROW_H, TE_SHORT, &cd->linesValue, 4, CSECT_LINES, DC_QueryCSect);
    if (cd->lines) {
        // The same 10 to 1000 range is checked again in DC_QueryCSect before a typed number is
        // kept.
        DefineEditRange(cd->lines, float(CSECT_LINES_MIN), float(CSECT_LINES_MAX));
        cd->lines->auxData = cd;
    }
    cd->level = MakeSlider(dlg, 8, 80, 1, mn, mx, &cd->levelValue, "Level", CSECT_LEVEL, cd, DC_QueryCSect);
    auto box = [&](int bx, const char* text, int id) {
        // Wide enough for the text plus one row height and 12 more: text 60 wide gives a box 96
        // wide.
        const int w = DesignTextWidth(text, font) + CS_ROW_H + 12;
        return MakeCheck(dlg, bx, 146, w, CS_ROW_H, text, id, cd, DC_QueryCSect);
    };
    cd->solid = box(8, "Solid plane", CSECT_SOLID);
    cd->onOff = box(180, "On / Off", CSECT_ONOFF);
    // The plane starts shown only when the view has objects to cut.
    if (cd->onOff && vd->objectCount > 0) SetCheckboxOn(cd->onOff);
    WINDOW* parts[] = {cd->name, axisLabel, cd->axisMenu, linesLabel, cd->lines, cd->level, cd->solid, cd->onOff};
    // Without a menu button nothing owns the items, so they are disposed of here one by one.
    if (!cd->axisMenu) {
        while (items) {
            TK_ITEM* next = items->next;
            DisposeMenuItem(items);
            items = next;
        }
    }
    if (!EndDesignDialog(dlg, parts, int(sizeof parts / sizeof parts[0]))) return nullptr;
    // Typing starts in Lines.
    if (cd->lines) SetKBFocus(cd->lines);
    PublishSection(cd, vd);
    return dlg;
}

// On/Off is turned off when the view empties but is not turned back on when objects return. The
// level always goes back to the bottom of the new extents.
void UpdateCSectDlg(WINDOW* dialog) {
    CSECT_DLG_DATA* cd = CSectOf(dialog);
    VIEW_DATA* vd = cd ? DialogViewData(cd->view) : nullptr;
    if (!vd) return;
    if (vd->objectCount == 0) SetCheckboxOff(cd->onOff);
    TD_SetText(cd->name, vd->current ? vd->current->name : "All");
    ResetLevel(cd, vd, 0);
    PublishSection(cd, vd);
    TK_Redraw(dialog);
}

// Without this dialog the getters give 10 lines, axis 'z' and level 0.
int GetCSectLines(WINDOW* dialog) {
    CSECT_DLG_DATA* cd = CSectOf(dialog);
    return cd ? cd->linesValue : CSECT_LINES_MIN;
}

char GetCSectAxis(WINDOW* dialog) {
    CSECT_DLG_DATA* cd = CSectOf(dialog);
    return cd ? cd->axis : 'z';
}

float GetCSectLevel(WINDOW* dialog) {
    CSECT_DLG_DATA* cd = CSectOf(dialog);
    return cd && cd->level ? GetSliderValue(cd->level) : 0.0f;
}

// Tells the source apart by id and widget. Axis ids map onto letters by offset: CSECT_AXIS_Y,
// which is 2, gives 'x' + 1, that is 'y'. The check boxes have no branch of their own; like every
// other event they end in publishing the section and redrawing the view.
static int DC_QueryCSect(int id, WINDOW* w, void* record) {
    CSECT_DLG_DATA* cd = static_cast<CSECT_DLG_DATA*>(record);
    VIEW_DATA* vd = cd ? DialogViewData(cd->view) : nullptr;
    if (!vd) return 0;
    if (w && w == cd->axisMenu && id >= CSECT_AXIS_X && id <= CSECT_AXIS_Z) {
        cd->axis = char('x' + (id - CSECT_AXIS_X));
        ResetLevel(cd, vd, 1);
    } else if (id == CSECT_LINES && w == cd->lines) {
        // Starting from the kept value means an unreadable field leaves the count as it was.
        int16_t n = cd->linesValue;
        GetEditData(cd->lines, &n);
        // A number outside 10..1000, such as 5 or 2000, is dropped and the old count stays.
        if (n >= CSECT_LINES_MIN && n <= CSECT_LINES_MAX) cd->linesValue = n;
        // After Lines, focus moves to the slider's own field, so the two can be typed in turn.
        if (TK_SLIDER* sl = SliderOf(cd->level))
            if (sl->field) SetKBFocus(sl->field);
    } else if (id == CSECT_LEVEL && w == cd->level && !GetSliderMouseStatus(cd->level)) {
        // A value typed into the slider's field: focus goes back to "Lines".
        if (cd->lines && !IsKBFocus(cd->lines)) SetKBFocus(cd->lines);
    }
    PublishSection(cd, vd);
    RedrawDialogView(cd->view);
    return 0;
}

// On dispose the plane is hidden in the document before DialogEvent lets the dialog go.
// DisposingDialogViewData gives null when the view is already gone, and then nothing is cleared.
static int EF_QueryCSect(int event, WINDOW* win, void*) {
    CSECT_DLG_DATA* cd = static_cast<CSECT_DLG_DATA*>(win->userData);
    WINDOW* view = cd ? cd->view : nullptr;
    if (event == WE_DISPOSE && cd) {
        // The plane goes with the dialog.
        if (VIEW_DATA* vd = DisposingDialogViewData(view)) {
            vd->section.shown = 0;
            DocChanged(vd, DOC_CHANGED_LOOK);
        }
    }
    const int r = DialogEvent(event, win, view, VDLG_CROSS_SECTION, 0);
    // The redraw follows DialogEvent, so the view is drawn without the plane.
    if (event == WE_DISPOSE) RedrawDialogView(view);
    return r;
}
