// repairdlg.cpp - the Object Repair dialog over the document's repair.
#include "operations/repairdlg.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/repair.h"
#include "mesh/repair.h"
#include "operations/dlgview.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/itemdefs.h"
#include "toolkit/notice.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// Declared ahead so that RepairDlgOf can tell the dialog by its event function.
static int EF_RepairObj(int event, WINDOW* win, void* data);

// Any other window, or null, gives null, so callers can pass any window.
REPAIR_DLG* RepairDlgOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_RepairObj ? static_cast<REPAIR_DLG*>(dialog->userData) : nullptr;
}

// A zero total gives this fixed text in place of the document's defect text.
static std::string DefectText(const DOC_REPAIR_FIGURES& f) {
    return f.defectTotal == 0 ? "no defects" : DocRepairDefectText(f);
}

// %.6g keeps the volume and area short, so a volume of 1000 prints as "1000"; snprintf cuts any
// line longer than 159 characters.
static std::string FigureText(const char* label, const DOC_REPAIR_FIGURES& f) {
    char buf[160];
    snprintf(buf, sizeof buf, "%s %d facets, %d shells, volume %.6g, area %.6g, %lld defects", label, f.facets,
             f.shells, double(f.volume), double(f.area), (long long)f.defectTotal);
    return buf;
}

// Only the disabled bit changes, and the button is redrawn only when its state really changed, so
// repeated refreshes cost nothing; with no button record it does nothing.
static void SetRunEnabled(REPAIR_DLG* rd, bool on) {
    TK_BUTTON* b = ButtonOf(rd->run);
    if (!b) return;
    const uint16_t state = on ? uint16_t(b->btnState & ~BTN_DISABLED) : uint16_t(b->btnState | BTN_DISABLED);
    if (state == b->btnState) return;
    b->btnState = state;
    TK_Redraw(rd->run);
}

// FNV-1a over the corners, the marks and the count: a change of any of them (Apply,
// Modify, a repair) shows in it. A pass over the bytes is far cheaper than the report.
static uint64_t Digest(const STL_OBJ* o) {
    // The corner count is folded into the seed before any bytes are mixed in.
    uint64_t h = 1469598103934665603ull ^ o->vertices.size();
    auto mix = [&h](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(o->vertices.data(), o->vertices.size() * sizeof(VERTEX));
    mix(o->marks.data(), o->marks.size());
    return h;
}

// Each refresh resets the name line, recounts defects only when needed, clears the last repair's
// figures once another object is current, and sets the button to match.
void UpdateRepairDlg(WINDOW* dialog) {
    REPAIR_DLG* rd = RepairDlgOf(dialog);
    VIEW_DATA* vd = rd ? DialogViewData(rd->view) : nullptr;
    if (!vd) return;
    const STL_OBJ* stl = AsSTL(vd->current);
    DOC_REPAIR_FIGURES now{};
    if (!stl) {
        TD_SetText(rd->name, vd->current ? "Not an STL object: nothing to repair"
                                         : "No object selected (Object > Select)");
        TD_SetText(rd->defects, "");
    } else {
        TD_SetText(rd->name, stl->head.name);
        const uint64_t sum = Digest(stl);
        // The report runs only for a new object or a changed digest. When it fails, counted
        // becomes null so that the next refresh tries again.
        if (rd->counted != vd->current || rd->countedSum != sum) {
            const bool ok = DocRepairFigures(stl, &now) == 0;
            TD_SetText(rd->defects, ok ? ("Now: " + DefectText(now)).c_str() : "");
            rd->counted = ok ? vd->current : nullptr;
            rd->countedSum = sum;
        }
    }
    // With no STL object current the defects line is blank, so forgetting counted makes a
    // reselected object count again.
    if (!stl) rd->counted = nullptr;
    // The before, after and done lines belong to one object; they are blanked once another object
    // is current, so they never show under another object's name.
    if (rd->repaired != vd->current || !stl) {
        rd->repaired = nullptr;
        for (WINDOW* w : {rd->before, rd->after, rd->done}) TD_SetText(w, "");
    }
    SetRunEnabled(rd, stl != nullptr);
    TK_Redraw(dialog);
}

// Text without a number, a negative value, or a value above 1e6 reads as 0; for example, "abc" and
// "-2" give 0, and "0.005" gives 0.005.
static float FieldNumber(WINDOW* field) {
    char text[40] = "";
    GetEditText(field, text, sizeof text);
    char* end = nullptr;
    const double v = strtod(text, &end);
    return end != text && v >= 0.0 && v <= 1e6 ? float(v) : 0.0f;
}

int CB_RepairObj(int id, WINDOW* dialog, const char*) {
    REPAIR_DLG* rd = RepairDlgOf(dialog);
    VIEW_DATA* vd = rd ? DialogViewData(rd->view) : nullptr;
    if (!vd) return 0;
    switch (id) {
    // A field's action moves focus to the other field, so the two fields pass focus back and
    // forth.
    case REPAIR_TOLERANCE: SendEvent(WE_TAKE_FOCUS, rd->dropUnder, nullptr); break;
    case REPAIR_DROP_UNDER: SendEvent(WE_TAKE_FOCUS, rd->tolerance, nullptr); break;
    case REPAIR_RUN: {
        STL_OBJ* stl = AsSTL(vd->current);
        if (!stl) {
            TK_ShowNotice("Nothing repaired: no STL object is selected (Object > Select)");
            break;
        }
        // The drop count goes through float, so "12" is read as 12.0f and becomes 12.
        const MESH_REPAIR_OPTIONS opt{FieldNumber(rd->tolerance), int(FieldNumber(rd->dropUnder)), 0};
        // The name is copied before the repair so that both notices use it as it was.
        const std::string name = stl->head.name;
        DOC_REPAIR_RESULT r;
        if (DocRepairObject(vd, stl, &opt, &r) != 0) {
            TK_ShowNotice((name + " not repaired: out of memory").c_str());
            break;
        }
        // repaired is set only after this refresh; setting it first would let the refresh keep
        // stale lines, and setting the texts first would let the refresh blank the new ones.
        UpdateRepairDlg(dialog);  // the view's listener does it too; a dialog without one needs it
        std::string actions;
        // Action lines are joined with ", ", so the lines "a" and "b" give "a, b".
        for (const std::string& a : MeshRepairActionLines(r.actions)) actions += (actions.empty() ? "" : ", ") + a;
        if (actions.empty()) actions = "nothing to mend";
        rd->repaired = &stl->head;
        TD_SetText(rd->before, FigureText("Before:", r.before).c_str());
        TD_SetText(rd->after, FigureText("After: ", r.after).c_str());
        TD_SetText(rd->done, ("Done: " + actions).c_str());
        TK_Redraw(dialog);
        std::string notice = name + " repaired: " + actions;
        // What is left is named only when the repair leaves defects.
        if (r.after.defectTotal > 0) notice += "; left: " + DefectText(r.after);
        TK_ShowNotice(notice.c_str());
        return 0;
    }
    default: break;
    }
    return 0;
}

// Adapts a widget callback to CB_RepairObj, using the record's dialog; a null record does nothing.
static int CB_RepairWidget(int id, WINDOW*, void* record) {
    REPAIR_DLG* rd = static_cast<REPAIR_DLG*>(record);
    return rd ? CB_RepairObj(id, rd->dialog, nullptr) : 0;
}

// The close box and dispose go through the shared handler with this dialog's view slot.
static int EF_RepairObj(int event, WINDOW* win, void*) {
    REPAIR_DLG* rd = static_cast<REPAIR_DLG*>(win->userData);
    return DialogEvent(event, win, rd ? rd->view : nullptr, VDLG_REPAIR, 0);
}

// RP_TEXT is the longest text each display holds.
static const int RP_W = 520, RP_H = 300, RP_BORDER = 3, RP_ROW_H = 22, RP_TEXT = 120;

WINDOW* MakeRepairDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    REPAIR_DLG* rd = static_cast<REPAIR_DLG*>(NewDialogRecord(sizeof(REPAIR_DLG)));
    if (!rd) return nullptr;
    rd->view = view;
    WINDOW* dlg = BeginDesignDialog(x, y, RP_W, RP_H, WF_CLOSEBOX, " Object Repair", RP_BORDER, EF_RepairObj, rd);
    if (!dlg) return nullptr;
    rd->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    const int textW = RP_W - 16;
    // Every text row starts 8 in from the left and runs 16 short of the dialog's width.
    auto text = [&](int ty, const char* s) { return MakeTextDsp(dlg, 8, ty, textW, RP_ROW_H, s, RP_TEXT, font, color, 0); };
    std::vector<WINDOW*> parts;
    rd->name = text(6, "");
    rd->defects = text(30, "");
    parts.push_back(rd->name);
    parts.push_back(rd->defects);
    parts.push_back(text(58, "Stitches corners, drops bad and repeated facets,"));
    parts.push_back(text(80, "orients shells outward, fills holes."));
    parts.push_back(MakeLabel(dlg, 8, 112, 170, RP_ROW_H, "Tolerance:", font, color));
    parts.push_back(MakeLabel(dlg, 8, 140, 170, RP_ROW_H, "Drop shells under:", font, color));
    const float zero = 0.0f;
    rd->tolerance = MakeTextEdit(dlg, 180, 112, 120, RP_ROW_H, TE_REAL, &zero, 14, REPAIR_TOLERANCE, CB_RepairWidget);
    const int32_t none = 0;
    rd->dropUnder = MakeTextEdit(dlg, 180, 140, 120, RP_ROW_H, TE_INT, &none, 9, REPAIR_DROP_UNDER, CB_RepairWidget);
    // Each field carries the record in auxData and starts out showing "0"; a field that failed to
    // be made is skipped.
    for (WINDOW* f : {rd->tolerance, rd->dropUnder}) {
        if (!f) continue;
        f->auxData = rd;
        SetEditText(f, "0");
    }
    if (rd->tolerance) DefineEditRange(rd->tolerance, 0.0f, 1e6f);
    if (rd->dropUnder) DefineEditRange(rd->dropUnder, 0.0f, 1e9f);
    parts.push_back(rd->tolerance);
    parts.push_back(rd->dropUnder);
    rd->run = MakePushButton(dlg, 8, 172, 100, 28, "Repair", REPAIR_RUN, rd, CB_RepairWidget);
    parts.push_back(rd->run);
    rd->before = text(208, "");
    rd->after = text(230, "");
    rd->done = text(252, "");
    parts.push_back(rd->before);
    parts.push_back(rd->after);
    parts.push_back(rd->done);
    // If finishing the layout fails, no dialog is returned.
    if (!EndDesignDialog(dlg, parts.data(), int(parts.size()))) return nullptr;
    // The first fill happens before the caller maps the dialog.
    UpdateRepairDlg(dlg);
    return dlg;
}
