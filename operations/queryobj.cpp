// queryobj.cpp - the Query menu handler and the Query Objects dialog.
#include "operations/queryobj.h"

#include <cstring>

#include "toolkit/colors.h"
#include "toolkit/fontman.h"
#include "operations/csect.h"
#include "operations/dlgview.h"
#include "operations/triangles.h"
#include "toolkit/itemdefs.h"
#include "toolkit/menu.h"
#include "toolkit/placement.h"
#include "toolkit/textdisplay.h"
#include "toolkit/tkwidget.h"
#include "base/units.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

static int DC_QueryUnits(int unitIndex, WINDOW* menu, void* data);
static int EF_Query(int event, WINDOW* win, void* data);

// [SECTION] Layout (design space; y below the title bar)
static const int QD_W = 389, QD_H = 211, QD_BORDER = 3;
static const int QD_ROW_H = 20;
static const int QD_NAME_Y = 4, QD_EXTENTS_Y = 28, QD_XYZ_Y = 52, QD_FIGURES_Y = 122;
static const int QD_COL_SIZE = 6, QD_COL_MIN = 128, QD_COL_MAX = 256;  // the three extents columns
static const int QD_COL_RIGHT = 192;                                   // second column of the figures
static const int QD_TEXT_LEN = 72;  // "min: " and a length with its unit (FtoU gives at most 63)

static QUERY_DLG_DATA* QueryOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_Query ? static_cast<QUERY_DLG_DATA*>(dialog->userData) : nullptr;
}

static bool InView(const VIEW_DATA* vd, const OBJ_HEADER* obj) {
    for (int i = 0; obj && i < vd->objectCount; i++)
        if (vd->objects[i] == obj) return true;
    return false;
}

// Decimals of a unit as the units menu gives them: 4 for the table's first unit.
static int UnitDecimals(int unit) { return unit == 0 ? 4 : 3; }

static void SetText(WINDOW* w, const std::string& text) { TD_SetText(w, text.c_str()); }

// Whether text, drawn where the display draws it (one character width in), ends
// inside the display.
static bool FitsDisplay(WINDOW* w, const std::string& text) {
    const TK_TEXT_DISPLAY* td = w ? TD_Of(w) : nullptr;
    if (!td) return true;
    const int font = td->font >= 0 && td->font < FM_MAX_FONTS && fontTable[td->font].refs ? td->font : 0;
    int tw = 0;
    FM_GetTextSize(text.c_str(), font, &tw, nullptr);
    return fontTable[font].charWidth + tw <= w->inner.w;
}

// The figures' displays, for QueryFigureTexts to fit each text to its own.
static QUERY_FITS DisplayFits(const QUERY_DLG_DATA* qd) {
    return [qd](QUERY_FIELD field, int axis, const std::string& text) {
        WINDOW* w = nullptr;
        switch (field) {
        case QF_SIZE: w = qd->size[axis]; break;
        case QF_MIN: w = qd->min[axis]; break;
        case QF_MAX: w = qd->max[axis]; break;
        case QF_VOLUME: w = qd->volume; break;
        case QF_AREA: w = qd->area; break;
        }
        return FitsDisplay(w, text);
    };
}

static void ShowExtents(QUERY_DLG_DATA* qd, const QUERY_TEXTS& t) {
    for (int i = 0; i < 3; i++) {
        SetText(qd->size[i], t.size[i]);
        SetText(qd->min[i], t.min[i]);
        SetText(qd->max[i], t.max[i]);
    }
}

// Extents texts of qd's stored extents in unit (an index of the current table).
static QUERY_TEXTS UnitTexts(const QUERY_DLG_DATA* qd, int unit) {
    QUERY_FIGURES q{};
    q.extents = qd->extents;
    return QueryFigureTexts(q, true, unit, UnitDecimals(unit), DisplayFits(qd));
}

// Gathers the present selection's figures into the displays; no drawing.
static void FillQueryDlg(QUERY_DLG_DATA* qd, VIEW_DATA* vd) {
    OBJ_HEADER* obj = vd->current;
    const QUERY_FIGURES q = GatherQueryFigures(vd, obj);
    bool inUnits = false;
    if (obj && obj->kind == OBJ_BFF) {
        qd->unitsObj = obj;
        qd->hasUnitsField = true;
        TK_CopyText(qd->unitName, sizeof qd->unitName, q.unitName.c_str(), 10);
        inUnits = true;
    } else if (obj && (obj->kind == OBJ_SLI || obj->kind == OBJ_VEC)) {
        inUnits = qd->hasUnitsField;
    }
    if (qd->unitsObj && !InView(vd, qd->unitsObj)) qd->unitsObj = nullptr;  // deleted since
    const int unit = inUnits ? QueryUnitIndex(qd->unitName) : -1;
    // A unit name the present table does not know is shown in model units.
    const QUERY_TEXTS t = QueryFigureTexts(q, unit >= 0, unit, UnitDecimals(unit), DisplayFits(qd));
    qd->extents = q.extents;
    SetText(qd->name, t.name);
    SetText(qd->verified, t.status);
    ShowExtents(qd, t);
    SetText(qd->volume, t.volume);
    SetText(qd->area, t.area);
    SetText(qd->triangles, t.triangles);
    SetText(qd->layers, t.layers);
    if (qd->unitsMenu && inUnits) TD_SetText(qd->unitsMenu, qd->unitName);
}

// [SECTION] Dialog
// " Query Objects", 389 x 211 at (x, y) in the 1280 x 1024 design space, or null.
static WINDOW* MakeQueryObjDlg(int x, int y, WINDOW* view) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    QUERY_DLG_DATA* qd = static_cast<QUERY_DLG_DATA*>(NewDialogRecord(sizeof(QUERY_DLG_DATA)));
    if (!qd) return nullptr;
    qd->view = view;
    OBJ_HEADER* obj = vd->current;
    const bool bff = obj && obj->kind == OBJ_BFF;
    if (bff && !obj->units[0]) {
        // A BFF object without a unit takes the table's first one, in the object too.
        if (numUnits == 0) InitUnits();
        TK_CopyText(obj->units, sizeof obj->units, unitTbl[0].name);
    }

    WINDOW* dlg = BeginDesignDialog(x, y, QD_W, QD_H, WF_CLOSEBOX, " Query Objects", QD_BORDER, EF_Query, qd);
    if (!dlg) return nullptr;
    qd->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    const int innerW = QD_W - 2 * QD_BORDER;
    auto text = [&](int tx, int ty, int tw, const char* s) {
        return MakeTextDsp(dlg, tx, ty, tw, QD_ROW_H, s, QD_TEXT_LEN, font, color, 0);
    };
    qd->name = text(QD_COL_SIZE, QD_NAME_Y, 240, "All");
    qd->verified = text(252, QD_NAME_Y, innerW - 252 - 4, "");
    WINDOW* heading = text(QD_COL_SIZE, QD_EXTENTS_Y, 100, "Extents:");
    WINDOW* unitsLabel = nullptr;
    if (bff) {
        unitsLabel = MakeTextDsp(dlg, 190, QD_EXTENTS_Y, 60, QD_ROW_H, "Units:", 0, font, color, TD_RIGHT);
        qd->unitsMenu = MakeUnitsMenu(dlg, 256, QD_EXTENTS_Y - 1, obj->units, 0, DC_QueryUnits, qd);
    }
    for (int i = 0; i < 3; i++) {
        const int ry = QD_XYZ_Y + i * QD_ROW_H;
        qd->size[i] = text(QD_COL_SIZE, ry, QD_COL_MIN - QD_COL_SIZE - 4, "");
        qd->min[i] = text(QD_COL_MIN, ry, QD_COL_MAX - QD_COL_MIN - 4, "");
        qd->max[i] = text(QD_COL_MAX, ry, innerW - QD_COL_MAX - 4, "");
    }
    qd->volume = text(QD_COL_SIZE, QD_FIGURES_Y, QD_COL_RIGHT - QD_COL_SIZE - 4, "");
    qd->area = text(QD_COL_RIGHT, QD_FIGURES_Y, innerW - QD_COL_RIGHT - 4, "");
    qd->triangles = text(QD_COL_SIZE, QD_FIGURES_Y + QD_ROW_H + 4, QD_COL_RIGHT - QD_COL_SIZE - 4, "");
    qd->layers = text(QD_COL_RIGHT, QD_FIGURES_Y + QD_ROW_H + 4, innerW - QD_COL_RIGHT - 4, "");
    WINDOW* parts[] = {qd->name, qd->verified, heading, qd->size[0], qd->min[0], qd->max[0], qd->size[1],
                       qd->min[1], qd->max[1], qd->size[2], qd->min[2], qd->max[2], qd->volume, qd->area,
                       qd->triangles, qd->layers, unitsLabel, qd->unitsMenu};
    const int n = int(sizeof parts / sizeof parts[0]) - (bff ? 0 : 2);  // the units line only for BFF
    if (!EndDesignDialog(dlg, parts, n)) return nullptr;
    FillQueryDlg(qd, vd);
    return dlg;
}

void UpdateObjDlg(WINDOW* dialog) {
    QUERY_DLG_DATA* qd = QueryOf(dialog);
    VIEW_DATA* vd = qd ? DialogViewData(qd->view) : nullptr;
    if (!vd) return;
    FillQueryDlg(qd, vd);
    TK_Redraw(dialog);
}

// The units menu's callback (unitIndex: the chosen item's id).
static int DC_QueryUnits(int, WINDOW* menu, void* data) {
    QUERY_DLG_DATA* qd = static_cast<QUERY_DLG_DATA*>(data);
    if (!qd) return 0;
    // The item's text names the unit: ids were numbered from the table in force when
    // the menu was made, and selecting an object may have switched tables since.
    char name[16];
    TD_GetText(menu, name, sizeof name);
    const int unit = QueryUnitIndex(name);
    if (unit < 0) return 0;
    ShowExtents(qd, UnitTexts(qd, unit));
    TK_CopyText(qd->unitName, sizeof qd->unitName, name, 10);
    // The choice stays with the BFF object, while it is still in the view.
    VIEW_DATA* vd = DialogViewData(qd->view);
    if (vd && InView(vd, qd->unitsObj)) TK_CopyText(qd->unitsObj->units, sizeof qd->unitsObj->units, qd->unitName);
    TK_Redraw(qd->dialog);
    return 0;
}

// The close box frees the dialog; its dispose clears the view's slot.
static int EF_Query(int event, WINDOW* win, void*) {
    // The close box closes and frees it.
    const QUERY_DLG_DATA* qd = static_cast<QUERY_DLG_DATA*>(win->userData);
    return DialogEvent(event, win, qd ? qd->view : nullptr, VDLG_QUERY, 0);
}

// [SECTION] Query menu

// Where a dialog of the Query menu was first made; process-wide, like the dialogs'
// positions in the other menus.
struct QUERY_PLACE {
    int x, y;               // design-space position it is made at
    bool known;             // shown once: screenX, screenY hold where
    int screenX, screenY;   // its frame's corner right after it was made
};
static QUERY_PLACE queryPlace = {343, 775, false, 0, 0};
static QUERY_PLACE csectPlace = {1, 775, false, 0, 0};
static QUERY_PLACE triPlace = {733, 530, false, 0, 0};

typedef WINDOW* (*QUERY_MAKER)(WINDOW* view, int x, int y);
static WINDOW* MakeQueryObjAt(WINDOW* view, int x, int y) { return MakeQueryObjDlg(x, y, view); }

// Shows the dialog of slot: moved back to its usual place (where it was first made)
// and raised when it exists, else made there, inserted, mapped and kept in the view's
// slot; placed among the open dialogs when that place is taken.
static WINDOW* ShowQueryDialog(WINDOW* view, VIEW_DATA* vd, int slot, QUERY_MAKER make, QUERY_PLACE* place) {
    WINDOW* dlg = vd->dialogs[slot];
    if (dlg) {
        const int dx = place->screenX - dlg->frame.x, dy = place->screenY - dlg->frame.y;
        if (place->known && (dx || dy)) UpdateExposedArea(dlg, dx, dy, 0, 0, 1);
        MakeTopSibling(dlg);
        PlaceDialog(dlg, vd->dialogs, VIEW_DIALOGS, view);
        MapWindow(dlg);
        return dlg;
    }
    dlg = make(view, place->x, place->y);
    if (!dlg) return nullptr;
    if (AddWindow(dlg) != 0) {
        FreeWindow(dlg);
        return nullptr;
    }
    vd->dialogs[slot] = dlg;
    if (!place->known) {
        place->known = true;
        place->screenX = dlg->frame.x;
        place->screenY = dlg->frame.y;
    }
    // The usual place when it is free, else room among the open dialogs.
    PlaceDialog(dlg, vd->dialogs, VIEW_DIALOGS, view);
    MapWindow(dlg);
    return dlg;
}

static void ShowQueryObjects(WINDOW* view, VIEW_DATA* vd) {
    ShowQueryDialog(view, vd, VDLG_QUERY, MakeQueryObjAt, &queryPlace);
}

int MH_Query(int item, WINDOW* win, TK_ITEM* menuItem) {
    WINDOW* view = menuItem && GetItemData(menuItem) ? static_cast<WINDOW*>(GetItemData(menuItem)) : win;
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return 0;
    switch (item) {
    case QUERY_OBJECTS_ID: ShowQueryObjects(view, vd); break;
    case QUERY_CROSS_SECTION_ID:
        // Needs an object; the view is redrawn since the plane is drawn in the scene.
        if (vd->objectCount == 0) break;
        if (ShowQueryDialog(view, vd, VDLG_CROSS_SECTION, MakeQueryCSectDlg, &csectPlace)) RedrawDialogView(view);
        break;
    case QUERY_TRIANGLES_ID: ShowQueryDialog(view, vd, VDLG_TRIANGLES, MakeTriQueryDlg, &triPlace); break;
    default: break;
    }
    return 0;
}
