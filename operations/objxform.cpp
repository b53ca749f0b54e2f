// objxform.cpp - the Object Transformation dialog over the document's transform edits.
#include "operations/objxform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "operations/dlgview.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/itemdefs.h"
#include "toolkit/msgdlg.h"
#include "toolkit/notice.h"
#include "toolkit/slider.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// [SECTION] Apply and save
int SaveViewObjects(WINDOW* view, int write) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd || vd->objectCount == 0) return 0;
    std::vector<OBJ_HEADER*> notSaved;
    std::vector<OBJ_HEADER*> pending;  // what a Save writes: the objects baked now
    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* o = vd->objects[i];
        if ((o->kind == OBJ_STL || o->kind == OBJ_SLC) && ObjectPending(vd, o)) pending.push_back(o);
    }
    const int r = BakeViewObjects(vd, write, &notSaved);
    if (write && r == BAKE_DONE) {
        std::string written;
        for (OBJ_HEADER* o : pending)
            if (std::find(notSaved.begin(), notSaved.end(), o) == notSaved.end())
                written += (written.empty() ? "" : ", ") + ObjectFilePath(o);
        TK_ShowNotice(written.empty() ? "Nothing saved: no object is moved or modified"
                                      : ("Saved " + written).c_str());
    }
    if (r == BAKE_SLC_ROTATED) DoMessage(50, 50, view, SLC_ROTATION_MESSAGE);
    if (!notSaved.empty()) {
        // The writer has said why; this says what it means for the objects.
        std::string msg = "Not saved, still modified:";
        for (OBJ_HEADER* o : notSaved) msg += std::string(" ") + o->name;
        DoMessage(50, 50, view, msg.c_str());
    }
    return r;
}

// [SECTION] The dialog
struct ORIENT_DLG_DATA {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* name;            // "All" or the current object's file name
    WINDOW* translate[3];    // sliders
    WINDOW* rotate[3];       // sliders
    WINDOW* scale[3];        // float fields 0.001 .. 100
    WINDOW* origin[3];       // float fields -10000 .. 10000
    WINDOW* inchToMM;
    WINDOW* mmToInch;
    WINDOW* allAxesBox;
    WINDOW* centreBox;
    int allAxes;             // 1 while the three scale factors are kept equal
    WINDOW* mirror[4];       // the "Mirror:" label and the three boxes
    TRANSFORM* edited;       // the current object's record, or the view's sceneTransform
};

static int EF_OrientObj(int event, WINDOW* win, void* data);
static int CB_OrientWidget(int id, WINDOW* w, void* record);

static ORIENT_DLG_DATA* OrientOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_OrientObj ? static_cast<ORIENT_DLG_DATA*>(dialog->userData) : nullptr;
}

TRANSFORM* OrientEditedTransform(WINDOW* dialog) {
    ORIENT_DLG_DATA* od = OrientOf(dialog);
    return od ? od->edited : nullptr;
}

static void ShowFloat(WINDOW* field, float v) {
    char text[32];
    snprintf(text, sizeof text, "%.4f", double(v));
    SetEditText(field, text);
}

static void SetBox(WINDOW* box, bool on) {
    if (!box) return;
    if (on) SetCheckboxOn(box);
    else SetCheckboxOff(box);
}

static float Range(VIEW_DATA* vd) {
    const EXTENTS& b = vd->bounds;
    float r = std::max(b.xmax - b.xmin, std::max(b.ymax - b.ymin, b.zmax - b.zmin));
    if (!(r > 0.0f) || r > 1.0e20f) r = 1.0f;  // an empty view still gives sliders a range
    return 10.0f * r;
}

// Binds the sliders to t's fields with the ranges of the table.
static void BindSliders(ORIENT_DLG_DATA* od, VIEW_DATA* vd, TRANSFORM* t) {
    const float range = Range(vd);
    for (int i = 0; i < 3; i++) {
        TK_SLIDER* s = SliderOf(od->translate[i]);
        if (TKSLB_DATA* sb = s ? SliderBodyOf(s->body) : nullptr) sb->userVar = &t->translation[i];
        ReInitSlider(od->translate[i], -range, range, t->translation[i], nullptr, 0);
        s = SliderOf(od->rotate[i]);
        if (TKSLB_DATA* sb = s ? SliderBodyOf(s->body) : nullptr) sb->userVar = &t->rotation[i];
        ReInitSlider(od->rotate[i], -360.0f, 360.0f, t->rotation[i], nullptr, 0);
    }
}

// Shows what the document holds; sets no value of it, so a refresh in the middle of
// one of this dialog's own callbacks cannot undo what the callback changed.
void UpdateOrientDlgParameters(WINDOW* dialog) {
    ORIENT_DLG_DATA* od = OrientOf(dialog);
    VIEW_DATA* vd = od ? DialogViewData(od->view) : nullptr;
    if (!vd) return;
    od->edited = DocEditedTransform(vd);
    TRANSFORM* t = od->edited;
    BindSliders(od, vd, t);
    float shown[3];
    DocPivotShown(vd, shown);
    for (int i = 0; i < 3; i++) {
        ShowFloat(od->scale[i], t->scale[i]);
        ShowFloat(od->origin[i], shown[i]);
        SetBox(od->mirror[1 + i], t->scale[i] < 0.0f);
    }
    SetBox(od->centreBox, vd->pivotAtCentre != 0);
    SetBox(od->allAxesBox, od->allAxes != 0);
    TD_SetText(od->name, vd->current ? vd->current->name : "All");
    TK_Redraw(dialog);
}

static float ParseFloat(const char* text, float fallback) {
    if (!text) return fallback;
    char* end = nullptr;
    const double v = strtod(text, &end);
    return end != text && std::isfinite(v) ? float(v) : fallback;
}

static void Focus(WINDOW* w) {
    if (w) SendEvent(WE_TAKE_FOCUS, w, nullptr);
}

// Each widget turns into one document call; the document's change signal redraws the
// view and refreshes the open dialogs, this one among them.
int CB_OrientObj(int id, WINDOW* dialog, const char* text) {
    ORIENT_DLG_DATA* od = OrientOf(dialog);
    VIEW_DATA* vd = od ? DialogViewData(od->view) : nullptr;
    if (!vd) return 0;
    // The selection changed without a refresh: bind to the present one first, so the
    // sliders never write into a record that has gone.
    if (od->edited != DocEditedTransform(vd)) UpdateOrientDlgParameters(dialog);
    TRANSFORM* t = od->edited;
    if (!DocTransformable(vd)) {
        // Nothing here can be transformed: every action resets.
        od->allAxes = 0;
        vd->pivotAtCentre = 0;
        for (float& c : t->centre) c = 0.0f;
        id = OXF_RESET;
    }
    switch (id) {
    case OXF_TRANSLATE_X:
    case OXF_TRANSLATE_Y:
    case OXF_TRANSLATE_Z: {
        // The slider has written its value into the record already.
        const int i = id - OXF_TRANSLATE_X;
        DocSetTransformValue(vd, XF_TRANSLATE, i, t->translation[i]);
        Focus(od->translate[(i + 1) % 3]);
        break;
    }
    case OXF_ROTATE_X:
    case OXF_ROTATE_Y:
    case OXF_ROTATE_Z: {
        const int i = id - OXF_ROTATE_X;
        DocSetTransformValue(vd, XF_ROTATE, i, t->rotation[i]);
        Focus(od->rotate[(i + 1) % 3]);
        break;
    }
    case OXF_MIRROR_YZ:
    case OXF_MIRROR_XZ:
    case OXF_MIRROR_XY: DocMirror(vd, id - OXF_MIRROR_YZ); break;
    case OXF_ORIGIN_X:
    case OXF_ORIGIN_Y:
    case OXF_ORIGIN_Z: {
        const int i = id - OXF_ORIGIN_X;
        DocSetPivot(vd, i, ParseFloat(text, t->centre[i]));
        Focus(od->origin[(i + 1) % 3]);
        break;
    }
    case OXF_CENTRE: DocSetPivotAtCentre(vd, !vd->pivotAtCentre); break;
    case OXF_SCALE_X:
    case OXF_SCALE_Y:
    case OXF_SCALE_Z: {
        const int i = id - OXF_SCALE_X;
        const float v = ParseFloat(text, t->scale[i]);
        if (od->allAxes) {
            AdjustTransformationOrder(t, XOP_SCALE_X + i);
            DocSetScaleAll(vd, v);
        } else {
            DocSetTransformValue(vd, XF_SCALE, i, v);
            Focus(od->scale[(i + 1) % 3]);
        }
        break;
    }
    case OXF_ALL_AXES:
        od->allAxes = !od->allAxes;
        SetBox(od->allAxesBox, od->allAxes != 0);  // a call has not toggled it as a click has
        if (od->allAxes) DocSetScaleAll(vd, t->scale[0]);
        break;
    case OXF_INCH_TO_MM:
    case OXF_MM_TO_INCH: DocSetScaleAll(vd, id == OXF_INCH_TO_MM ? MM_PER_INCH : INCH_PER_MM); break;
    case OXF_RESET:
        od->allAxes = 0;
        DocResetTransform(vd);
        break;
    case OXF_REFRESH:
        RefreshViewDialogs(od->view);
        RedrawDialogView(od->view);
        break;
    case OXF_APPLY: SaveViewObjects(od->view, 0); break;
    default: break;
    }
    // Shown again from the document whoever listens to it (the view refreshes the open
    // dialogs too; showing twice is harmless).
    UpdateOrientDlgParameters(dialog);
    return 0;
}

// The widgets' callback: the fields hand their text on, the check boxes and the
// sliders only their id (a slider has written its value into the record already).
static int CB_OrientWidget(int id, WINDOW* w, void* record) {
    ORIENT_DLG_DATA* od = static_cast<ORIENT_DLG_DATA*>(record);
    if (!od) return 0;
    char text[40] = "";
    const bool field = (id >= OXF_ORIGIN_X && id <= OXF_ORIGIN_Z) || (id >= OXF_SCALE_X && id <= OXF_SCALE_Z);
    if (field) GetEditText(w, text, sizeof text);
    return CB_OrientObj(id, od->dialog, field ? text : nullptr);
}

static int EF_OrientObj(int event, WINDOW* win, void*) {
    ORIENT_DLG_DATA* od = static_cast<ORIENT_DLG_DATA*>(win->userData);
    if (event == WE_DISPOSE && od) {
        // What was not applied is dropped with the dialog; the dialog is no longer
        // refreshed (its slot is let go first).
        if (VIEW_DATA* vd = DialogViewData(od->view)) {
            if (vd->dialogs[VDLG_OBJECT_TRANSFORM] == win) vd->dialogs[VDLG_OBJECT_TRANSFORM] = nullptr;
            DocDropTransform(vd);
        }
    }
    return DialogEvent(event, win, od ? od->view : nullptr, VDLG_OBJECT_TRANSFORM, 0);
}

// Layout in the design space, y below the title bar.
static const int OD_W = 510, OD_H = 530, OD_BORDER = 3, OD_ROW_H = 22;

WINDOW* MakeOrientDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    if (vd->objectCount > 0 && !DocTransformable(vd)) return nullptr;
    ORIENT_DLG_DATA* od = static_cast<ORIENT_DLG_DATA*>(NewDialogRecord(sizeof(ORIENT_DLG_DATA)));
    if (!od) return nullptr;
    od->view = view;
    od->edited = DocEditedTransform(vd);
    TRANSFORM* t = od->edited;
    // The scale starts from 1; a pending mirror stays (its triangles are turned for it).
    for (int i = 0; i < 3; i++) t->centre[i] = 0.0f, t->scale[i] = t->scale[i] < 0.0f ? -1.0f : 1.0f;

    WINDOW* dlg = BeginDesignDialog(x, y, OD_W, OD_H, WF_CLOSEBOX, " Object Transformation", OD_BORDER,
                                    EF_OrientObj, od);
    if (!dlg) return nullptr;
    od->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    const int innerW = OD_W - 2 * OD_BORDER;
    auto label = [&](int lx, int ly, int lw, const char* s) {
        return MakeLabel(dlg, lx, ly, lw, OD_ROW_H, s, font, color);
    };
    auto field = [&](int fx, int fy, int fw, float* v, int code, float lo, float hi) {
        WINDOW* f = MakeTextEdit(dlg, fx, fy, fw, OD_ROW_H, TE_REAL, v, 14, code, CB_OrientWidget);
        if (f) {
            DefineEditRange(f, lo, hi);
            f->auxData = od;
            ShowFloat(f, *v);
        }
        return f;
    };
    auto box = [&](int bx, int by, int bw, const char* s, int code) {
        return MakeCheck(dlg, bx, by, bw, OD_ROW_H, s, code, od, CB_OrientWidget);
    };
    auto button = [&](int bx, int by, int bw, const char* s, int code) {
        return MakePushButton(dlg, bx, by, bw, 28, s, code, od, CB_OrientWidget);
    };

    std::vector<WINDOW*> parts;
    od->name = MakeTextDsp(dlg, 6, 4, innerW - 12, OD_ROW_H, vd->current ? vd->current->name : "All",
                           OBJ_NAME_LEN + 8, font, color, TD_BORDER | TD_CENTER);
    parts.push_back(od->name);
    parts.push_back(label(6, 32, 120, "Translate:"));
    parts.push_back(label(258, 32, 120, "Rotate:"));
    static const char* const axes[3] = {"X", "Y", "Z"};
    const float range = Range(vd);
    for (int i = 0; i < 3; i++) {
        od->translate[i] = MakeSlider(dlg, 6, 56 + 54 * i, 1, -range, range, &t->translation[i], axes[i],
                                      short(OXF_TRANSLATE_X + i), od, CB_OrientWidget);
        od->rotate[i] = MakeSlider(dlg, 258, 56 + 54 * i, 1, -360.0f, 360.0f, &t->rotation[i], axes[i],
                                   short(OXF_ROTATE_X + i), od, CB_OrientWidget);
        parts.push_back(od->translate[i]);
        parts.push_back(od->rotate[i]);
    }
    od->mirror[0] = label(6, 222, 70, "Mirror:");
    static const char* const planes[3] = {"about YZ-plane", "about XZ-plane", "about XY-plane"};
    for (int i = 0; i < 3; i++) od->mirror[1 + i] = box(78 + 142 * i, 222, 136, planes[i], OXF_MIRROR_YZ + i);
    for (WINDOW* w : od->mirror) parts.push_back(w);

    static const char* const axisLabels[3] = {"X:", "Y:", "Z:"};
    parts.push_back(label(6, 256, 220, "Origin of Rot./Scale:"));
    for (int i = 0; i < 3; i++) {
        parts.push_back(label(6 + 126 * i, 282, 24, axisLabels[i]));
        od->origin[i] = field(30 + 126 * i, 282, 96, &t->centre[i], OXF_ORIGIN_X + i, -10000.0f, 10000.0f);
        parts.push_back(od->origin[i]);
    }
    // A check box shows its label at its right end and its box at its left: as wide as
    // the label and the box need, the label sits beside its box.
    auto fitted = [&](const char* s) { return DesignTextWidth(s, font) + OD_ROW_H + 18; };
    od->centreBox = box(318, 254, fitted("Center of Ext."), "Center of Ext.", OXF_CENTRE);
    parts.push_back(od->centreBox);

    parts.push_back(label(6, 318, 120, "Scale:"));
    for (int i = 0; i < 3; i++) {
        parts.push_back(label(6 + 126 * i, 344, 24, axisLabels[i]));
        od->scale[i] = field(30 + 126 * i, 344, 96, &t->scale[i], OXF_SCALE_X + i, 0.001f, 100.0f);
        parts.push_back(od->scale[i]);
    }
    od->allAxesBox = box(318, 316, fitted("All axes"), "All axes", OXF_ALL_AXES);
    parts.push_back(od->allAxesBox);
    od->inchToMM = button(30, 380, 120, "inch->mm", OXF_INCH_TO_MM);
    od->mmToInch = button(156, 380, 120, "mm->inch", OXF_MM_TO_INCH);
    parts.push_back(od->inchToMM);
    parts.push_back(od->mmToInch);

    const int by = OD_H - 2 * OD_BORDER - 30 - 60;
    parts.push_back(button(40, by, 120, "Reset", OXF_RESET));
    parts.push_back(button(190, by, 120, "Refresh", OXF_REFRESH));
    parts.push_back(button(340, by, 120, "Apply", OXF_APPLY));
    if (!EndDesignDialog(dlg, parts.data(), int(parts.size()))) return nullptr;

    // The box shows the document's pivot rule; while it is on, the centre follows.
    SetBox(od->centreBox, vd->pivotAtCentre != 0);
    if (vd->pivotAtCentre) DocSetPivotAtCentre(vd, 1);
    for (int i = 1; i < 4; i++) SetBox(od->mirror[i], t->scale[i - 1] < 0.0f);
    Focus(od->translate[0]);
    return dlg;
}
