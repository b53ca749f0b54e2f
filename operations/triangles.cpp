// triangles.cpp - Query Triangles and Modify Triangles.
#include "operations/triangles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "formats/stlobj.h"
#include "operations/dlgview.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/focus.h"
#include "toolkit/itemdefs.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/textlist.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// Declared ahead because TriQOf compares a dialog's event function with EF_TriQueryDlg, and the
// dialog makers pass these functions before their bodies appear.
static int EF_TriQueryDlg(int event, WINDOW* win, void* data);
static int EF_ModifyDlg(int event, WINDOW* win, void* data);
static int CB_ModifyDlg(int id, WINDOW* w, void* record);

// The one Modify record for the whole program. Widgets start null and the region starts at zero on
// every axis; inclusive starts at 1 and exclusive at 0, so the first dialog opens with Inclusive
// checked.
static MOD_DLG_DATA modData = {nullptr, nullptr, nullptr, nullptr, nullptr, {}, {}, {0, 0, 0}, {0, 0, 0}, 1, 0};
// Returns the same static record on every call, so callers see the region and the check-box
// choices even after the dialog has closed.
MOD_DLG_DATA* ModifyData() { return &modData; }

// Triangles whose mark, vertex and normal all exist (a half-built object is not read
// past its arrays).
static size_t Triangles(const STL_OBJ* o) {
    // Counts only triangles that have all three arrays filled. For example, 33 vertices, 11
    // normals and 12 marks give 11 triangles, so the mark and normal loops never index past their
    // arrays.
    size_t n = o->vertices.size() / 3;
    if (o->marks.size() < n) n = o->marks.size();
    if (o->normals.size() < n) n = o->normals.size();
    return n;
}

// [SECTION] Triangle list
std::vector<std::string> TriListLines(VIEW_DATA* vd, std::vector<TRI_OBJ_INFO>* info, std::vector<int>* current) {
    std::vector<std::string> lines;
    char buf[256];
    for (int i = 0; vd && i < vd->objectCount; i++) {
        STL_OBJ* o = AsSTL(vd->objects[i]);
        if (!o) continue;
        const size_t n = Triangles(o);
        int listed = 0;
        // Stops as soon as selectedCount triangles have been listed. Marks after that point are
        // not scanned, and if the count is lower than the number of marked triangles, the rest are
        // not listed.
        for (size_t t = 0; t < n && listed < o->selectedCount; t++) {
            if (!(o->marks[t] & MARK_SELECTED)) continue;
            listed++;
            const VERTEX* v = &o->vertices[3 * t];
            const NORMAL& nm = o->normals[t];
            if (current && int32_t(t) == o->lastPicked)
                for (int k = 0; k < 4; k++) current->push_back(int(lines.size()) + k);
            if (info) info->push_back(TRI_OBJ_INFO{o, int32_t(t)});
            // snprintf truncates at 255 characters, so a very long object name shortens the A line
            // instead of overflowing buf.
            snprintf(buf, sizeof buf, "%s[%d] : (A) [%f, %f, %f]", o->head.name, int(t), v[0].x, v[0].y, v[0].z);
            lines.push_back(buf);
            snprintf(buf, sizeof buf, "               (B) [%f, %f, %f]", v[1].x, v[1].y, v[1].z);
            lines.push_back(buf);
            snprintf(buf, sizeof buf, "               (C) [%f, %f, %f]", v[2].x, v[2].y, v[2].z);
            lines.push_back(buf);
            snprintf(buf, sizeof buf, "    Normal         [%f, %f, %f]", nm.x, nm.y, nm.z);
            lines.push_back(buf);
            lines.push_back(std::string(35, ' '));
        }
    }
    return lines;
}

// [SECTION] Modify
static MARK_REGION RegionOf(const MOD_DLG_DATA* md) {
    // Copies the dialog's per-axis minimum and maximum into the document's region type, one axis
    // at a time.
    MARK_REGION r;
    for (int i = 0; i < 3; i++) r.min[i] = md->min[i], r.max[i] = md->max[i];
    return r;
}

// Builds the region from the record on each call, so the latest typed values are used; the result
// is MarkSelect's.
int mod_select(uint8_t* mark, const VERTEX* tri, const MOD_DLG_DATA* md, int mode) {
    const MARK_REGION r = RegionOf(md);
    return MarkSelect(mark, tri, &r, mode);
}

// Inclusive takes precedence when both flags are set. With "Select by region" checked but neither
// flag set, the mode falls back to picking.
int ModifyMode(const MOD_DLG_DATA* md, bool byRegion) {
    if (!byRegion) return MOD_BY_PICK;
    if (md->inclusive) return MOD_INCLUSIVE;
    if (md->exclusive) return MOD_EXCLUSIVE;
    return MOD_BY_PICK;
}

// A null view does nothing. The hit triangle is cleared only for Apply with marks pending, before
// DocModifyTriangles runs, so a redraw triggered by the change does not show a triangle that may
// be gone.
void modtri(VIEW_DATA* vd, MOD_DLG_DATA* md, int op, int mode) {
    if (!vd) return;
    // A hit triangle that Apply moves or drops is not shown alone any more; it goes
    // before the view is redrawn from the change.
    if (op == MOD_APPLY && vd->marksPending) {
        vd->displayFlags &= ~uint32_t(DF_HIT_TRIANGLE);
        vd->hitObject = nullptr;
    }
    const MARK_REGION r = RegionOf(md);
    DocModifyTriangles(vd, &r, op, mode);
}

// [SECTION] Query Triangles dialog
static TRIQ_DLG_DATA* TriQOf(WINDOW* dialog) {
    // The event function identifies the dialog kind, so userData is cast only for a Query
    // Triangles dialog; any other window gives null.
    return dialog && dialog->eventFunc == EF_TriQueryDlg ? static_cast<TRIQ_DLG_DATA*>(dialog->userData) : nullptr;
}

// Caps both the list's capacity and the number of lines added: 1000 lines is 200 triangles of five
// lines each.
static const int TQ_MAX_LINES = 1000;

// Removes every item and frees the old info array before rebuilding, so item data never points
// into a freed array. With no view data, the list stays empty and info stays null.
static void MakeTriList(WINDOW* view, WINDOW* list, TRIQ_DLG_DATA* tq) {
    VIEW_DATA* vd = DialogViewData(view);
    if (TK_LIST_DISPLAY* l = TextListOf(list)) DeleteTextItems(0, l->count - 1, l, 0);
    free(tq->info);
    tq->info = nullptr;
    tq->infoCount = 0;
    if (!vd) return;
    std::vector<TRI_OBJ_INFO> info;
    std::vector<int> current;
    const std::vector<std::string> lines = TriListLines(vd, &info, &current);
    if (!info.empty()) {
        tq->info = static_cast<TRI_OBJ_INFO*>(malloc(info.size() * sizeof(TRI_OBJ_INFO)));
        // If the copy cannot be allocated, the list is left empty and infoCount stays 0.
        if (!tq->info) return;
        memcpy(tq->info, info.data(), info.size() * sizeof(TRI_OBJ_INFO));
        tq->infoCount = int(info.size());
    }
    TK_LIST_DISPLAY* l = TextListOf(list);
    if (!l) return;
    for (size_t i = 0; i < lines.size() && int(i) < TQ_MAX_LINES; i++) {
        const int at = AddTextItem(lines[i].c_str(), l);
        if (at < 0) break;
        if (i % 5 < 4) TL_SetItemData(list, short(at), &tq->info[i / 5]);
    }
    // Lines past the cap were never added, so only recorded indexes below it are selected.
    for (int at : current)
        if (at < TQ_MAX_LINES) SelectItem(list, at);
}

// The list's user callback does nothing with a click.
static int CB_TriQueryDlg(int, WINDOW*, void*) { return 0; }

// Returns null when the view has no data or when the record or the dialog cannot be made. The list
// is filled once here and again on each UpdateTriQuery call.
WINDOW* MakeTriQueryDlg(WINDOW* view, int x, int y) {
    if (!DialogViewData(view)) return nullptr;
    TRIQ_DLG_DATA* tq = static_cast<TRIQ_DLG_DATA*>(NewDialogRecord(sizeof(TRIQ_DLG_DATA)));
    if (!tq) return nullptr;
    tq->view = view;
    WINDOW* dlg = BeginDesignDialog(x, y, 529, 330, WF_CLOSEBOX, " Query Triangles", 3, EF_TriQueryDlg, tq);
    if (!dlg) return nullptr;
    tq->dialog = dlg;
    // A range list: the last picked triangle's four lines show selected together.
    tq->list = MakeTextList(dlg, 10, 10, 510, 290, TQ_MAX_LINES, 120, 0, 0, 0, 1, TL_RANGE);
    WINDOW* parts[] = {tq->list};
    if (!EndDesignDialog(dlg, parts, 1)) return nullptr;
    tq->list->auxData = tq;
    // Five matches the lines per triangle in TriListLines, so a group is selected as one unit.
    SetLinesPerGroup(tq->list, 5);
    SetTextListUserCallFunc(tq->list, CB_TriQueryDlg);
    MakeTriList(view, tq->list, tq);
    return dlg;
}

// Ignores windows that are not a Query Triangles dialog. Otherwise it rebuilds the list from the
// current selection and redraws the whole dialog.
void UpdateTriQuery(WINDOW* dialog) {
    TRIQ_DLG_DATA* tq = TriQOf(dialog);
    if (!tq) return;
    MakeTriList(tq->view, tq->list, tq);
    TK_Redraw(dialog);
}

static int EF_TriQueryDlg(int event, WINDOW* win, void*) {
    TRIQ_DLG_DATA* tq = static_cast<TRIQ_DLG_DATA*>(win->userData);
    // The info array belongs to this record, so it is freed on dispose before DialogEvent handles
    // the rest under the VDLG_TRIANGLES slot.
    if (event == WE_DISPOSE && tq) {
        free(tq->info);
        tq->info = nullptr;
    }
    return DialogEvent(event, win, tq ? tq->view : nullptr, VDLG_TRIANGLES, 0);
}

// [SECTION] Modify Triangles dialog
static const int MD_W = 420, MD_H = 370, MD_ROW_H = 24;

// Widget pointers are stored in the shared modData, while the dialog's own record holds only the
// view window. A previous Inclusive or Exclusive choice is restored, and keyboard focus starts on
// X minimum.
WINDOW* MakeModifyDlg(WINDOW* view, int x, int y) {
    if (!DialogViewData(view)) return nullptr;
    MOD_DLG_DATA* md = &modData;
    md->view = view;
    // The dialog's record is its view window; the program-wide settings stay in modData.
    WINDOW** rec = static_cast<WINDOW**>(NewDialogRecord(sizeof(WINDOW*)));
    if (!rec) return nullptr;
    *rec = view;
    WINDOW* dlg = BeginDesignDialog(x, y, MD_W, MD_H, WF_CLOSEBOX, " Modify Triangles", 3, EF_ModifyDlg, rec);
    if (!dlg) return nullptr;
    md->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    std::vector<WINDOW*> parts;
    static const char* const labels[6] = {"Remove", "Blank", "Invert", "Unblank", "Reset", "Apply"};
    // Three buttons per row: column i % 3 and row i / 3. Ids are MODID_REMOVE + i, so the labels
    // must follow the enum order. For example, Apply (i = 5) sits at x 280, y 52 with id 8.
    for (int i = 0; i < 6; i++)
        parts.push_back(MakePushButton(dlg, 12 + (i % 3) * 134, 12 + (i / 3) * 40, 124, 30, labels[i], MODID_REMOVE + i, md, CB_ModifyDlg));
    auto box = [&](int bx, int by, const char* text, int id) {
        // The box width is the text width plus one row height for the box itself plus 12 pixels of
        // padding.
        const int w = DesignTextWidth(text, font) + MD_ROW_H + 12;
        return MakeCheck(dlg, bx, by, w, MD_ROW_H, text, id, md, CB_ModifyDlg);
    };
    md->regionBox = box(12, 104, "Select by region", MODID_REGION);
    parts.push_back(md->regionBox);
    parts.push_back(MakeLabel(dlg, 60, 140, 250, MD_ROW_H, "Minimum / Maximum", font, color));
    static const char* const axes[3] = {"X:", "Y:", "Z:"};
    for (int a = 0; a < 3; a++) {
        const int ry = 170 + a * 34;
        parts.push_back(MakeLabel(dlg, 12, ry, 30, MD_ROW_H, axes[a], font, color));
        // Each field edits md->min[a] or md->max[a] directly as a real number; ids run MODID_XMIN
        // + a and MODID_XMAX + a, which is what CB_ModifyDlg and NextField rely on.
        md->minField[a] = MakeTextEdit(dlg, 46, ry, 150, MD_ROW_H, TE_REAL, &md->min[a], 0, MODID_XMIN + a, CB_ModifyDlg);
        parts.push_back(MakeLabel(dlg, 204, ry, 14, MD_ROW_H, "/", font, color));
        md->maxField[a] = MakeTextEdit(dlg, 222, ry, 150, MD_ROW_H, TE_REAL, &md->max[a], 0, MODID_XMAX + a, CB_ModifyDlg);
        for (WINDOW* f : {md->minField[a], md->maxField[a]}) {
            if (!f) continue;
            DefineEditRange(f, -10000.0f, 10000.0f);
            f->auxData = md;
        }
        parts.push_back(md->minField[a]);
        parts.push_back(md->maxField[a]);
    }
    md->inclusiveBox = box(12, 290, "Inclusive", MODID_INCLUSIVE);
    md->exclusiveBox = box(200, 290, "Exclusive", MODID_EXCLUSIVE);
    if (md->inclusiveBox && md->inclusive) SetCheckboxOn(md->inclusiveBox);
    if (md->exclusiveBox && md->exclusive) SetCheckboxOn(md->exclusiveBox);
    parts.push_back(md->inclusiveBox);
    parts.push_back(md->exclusiveBox);
    // On failure, every widget pointer in the shared record is cleared so that no later call
    // reaches a window that was never kept.
    if (!EndDesignDialog(dlg, parts.data(), int(parts.size()))) {
        md->dialog = nullptr;
        md->regionBox = md->inclusiveBox = md->exclusiveBox = nullptr;
        for (int a = 0; a < 3; a++) md->minField[a] = md->maxField[a] = nullptr;
        return nullptr;
    }
    if (md->minField[0]) SetKBFocus(md->minField[0]);
    return dlg;
}

static int EF_ModifyDlg(int event, WINDOW* win, void*) {
    WINDOW** rec = static_cast<WINDOW**>(win->userData);
    WINDOW* view = rec ? *rec : nullptr;
    // Widgets are cleared only when the disposed window is the dialog the record currently names;
    // disposing any other window leaves them in place.
    if (event == WE_DISPOSE && modData.dialog == win) {
        // The settings stay; the widgets go with the dialog.
        modData.dialog = nullptr;
        modData.regionBox = modData.inclusiveBox = modData.exclusiveBox = nullptr;
        for (int a = 0; a < 3; a++) modData.minField[a] = modData.maxField[a] = nullptr;
    }
    return DialogEvent(event, win, view, VDLG_MODIFY, 0);
}

// Focus order of the region fields: X min, X max, Y min, Y max, Z min, Z max, X min.
static WINDOW* NextField(MOD_DLG_DATA* md, int id) {
    // Each minimum moves focus to the same axis's maximum, and each maximum to the next axis's
    // minimum. For example, Y min (10) goes to maxField[1], and Z max (14) gives a = 2 and wraps
    // to minField[0].
    if (id >= MODID_XMIN && id <= MODID_ZMIN) return md->maxField[id - MODID_XMIN];
    const int a = id - MODID_XMAX;
    return md->minField[(a + 1) % 3];
}

// The record is modData, passed by every widget. Field edits store the value and move focus; the
// two check boxes keep each other opposite; the six buttons act on the view. The region box is
// read only when a button is pressed.
static int CB_ModifyDlg(int id, WINDOW* w, void* record) {
    MOD_DLG_DATA* md = static_cast<MOD_DLG_DATA*>(record);
    if (!md) return 0;
    VIEW_DATA* vd = DialogViewData(md->view);
    if (id >= MODID_XMIN && id <= MODID_ZMAX) {
        float value = 0.0f;
        GetEditData(w, &value);
        if (id <= MODID_ZMIN) md->min[id - MODID_XMIN] = value;
        else md->max[id - MODID_XMAX] = value;
        if (WINDOW* next = NextField(md, id)) SetKBFocus(next);
        return 0;
    }
    if (id == MODID_INCLUSIVE || id == MODID_EXCLUSIVE) {
        WINDOW* other = id == MODID_INCLUSIVE ? md->exclusiveBox : md->inclusiveBox;
        // Setting the other box to the opposite of this one leaves exactly one of the two checked
        // after any click, so a box cannot be turned off on its own.
        if (IsCheckboxSet(w)) SetCheckboxOff(other);
        else SetCheckboxOn(other);
        md->inclusive = IsCheckboxSet(md->inclusiveBox);
        md->exclusive = IsCheckboxSet(md->exclusiveBox);
        TK_Redraw(md->inclusiveBox);
        TK_Redraw(md->exclusiveBox);
        return 0;
    }
    if (id == MODID_REGION || !vd) return 0;
    if (id >= MODID_REMOVE && id <= MODID_APPLY) {
        // The button id offset maps onto MOD_REMOVE in the same order, so both enums must list the
        // six operations alike.
        const int op = MOD_REMOVE + (id - MODID_REMOVE);
        const int mode = ModifyMode(md, md->regionBox && IsCheckboxSet(md->regionBox));
        // The view and the triangle list follow the document's change signal.
        modtri(vd, md, op, mode);
    }
    return 0;
}
