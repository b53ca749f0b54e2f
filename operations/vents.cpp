// vents.cpp - the Vents and Drains dialog over the document's openings, and their drawing.
#include "operations/vents.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/machine.h"
#include "base/safewrite.h"
#include "operations/dlgview.h"
#include "operations/objxform.h"
#include "document/drains.h"
#include "partfiles/drains.h"
#include "render/viewcolor.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/focus.h"
#include "toolkit/itemdefs.h"
#include "toolkit/msgdlg.h"
#include "toolkit/notice.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// Declared ahead because VentOf compares a dialog's event function with EF_VentDrainObj, and the
// dialog maker and its widgets take these functions before their bodies appear.
static int EF_VentDrainObj(int event, WINDOW* win, void* data);
static int CB_VentsDrains(int id, WINDOW* w, void* record);


// The event function identifies a Vents and Drains dialog, so userData is cast only then; any
// other window, or null, gives null.
static VENT_DLG_DATA* VentOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_VentDrainObj ? static_cast<VENT_DLG_DATA*>(dialog->userData) : nullptr;
}

// [SECTION] Colours
// ALT_COLOR_FOR_VENT and ALT_COLOR_FOR_DRAIN, read as the renderer reads them.
uint32_t VentColor() { return EnvOverrideColor(int(VENT_COLOR)); }
// Read through the same override path as the vent colour, so the drain label matches what the
// renderer draws.
uint32_t DrainColor() { return EnvOverrideColor(int(DRAIN_COLOR)); }


// [SECTION] Commands
// The objects a command acts on: the current one, or all when none is current.
static bool InScope(const VIEW_DATA* vd, const OBJ_HEADER* o) { return !vd->current || vd->current == o; }

// The part's file with the folder it was loaded from: the drain file lies beside it
// whatever the working directory is now.
static std::string PathOf(const STL_OBJ* o) { return ObjectFilePath(&o->head); }
// The drain file's name as messages show it: as the part was named when loaded.
static std::string ShownDrainName(const STL_OBJ* o) {
    // Uses the part's stored path when there is one and falls back to the object's name, so the
    // message shows the file as the part was named.
    return DrainFileName(o->path.empty() ? o->head.name : o->path.c_str());
}

// With no openings, the drain file is removed and 0 is returned with no message. A save failure
// goes to stderr and, if there is a view, to a message box, and returns 1. On success the notice
// shows the full path and a message says it was saved.
int create_arg_file(WINDOW* dialog, STL_OBJ* obj) {
    VENT_DLG_DATA* vdd = VentOf(dialog);
    WINDOW* view = vdd ? vdd->view : nullptr;
    const std::string name = ShownDrainName(obj);
    if (!obj->drains) {
        RemoveDrainFile(PathOf(obj).c_str());
        return 0;
    }
    std::string why;
    if (SaveDrainFile(PathOf(obj).c_str(), obj->drains, &why) != 0) {
        const std::string failed = "Unable to write " + name + ": " + why;
        fprintf(stderr, "%s\n", failed.c_str());
        if (view) DoMessage(100, 100, view, failed.c_str());
        return 1;
    }
    // What was written where, in full: the message names the file as the part was named.
    std::string written = DrainFileName(PathOf(obj).c_str());
    // POSIX realpath with a null buffer allocates the result, which is freed here. If it fails,
    // for example when the path cannot be resolved, the notice keeps the unresolved name.
    if (char* full = realpath(written.c_str(), nullptr)) {
        written = full;
        free(full);
    }
    TK_ShowNotice(("Wrote " + written).c_str());
    const std::string msg = name + " Saved";
    if (view) DoMessage(100, 100, view, msg.c_str());
    return 0;
}

void create_arg_files(WINDOW* dialog, VIEW_DATA* vd) {
    // Each STL object in scope is saved in turn and each result is ignored, so one failed file
    // does not stop the rest. Objects that are not STL are skipped.
    for (int i = 0; i < vd->objectCount; i++) {
        STL_OBJ* o = AsSTL(vd->objects[i]);
        if (o && InScope(vd, &o->head)) create_arg_file(dialog, o);
    }
}

int open_arg_file(WINDOW* dialog, STL_OBJ* obj) {
    VENT_DLG_DATA* vdd = VentOf(dialog);
    WINDOW* view = vdd ? vdd->view : nullptr;
    drain* list = nullptr;
    std::string why;
    // Cleared so that perror below does not print an error left over from an earlier call.
    errno = 0;
    VIEW_DATA* vd = view ? DialogViewData(view) : nullptr;
    // With view data, the document loads the file into the object itself; without it, the file is
    // read into the local list. Below zero means the file could not be read, and above zero means
    // it is damaged.
    const int r = vd ? DocOpenDrainFile(vd, obj, &why) : LoadDrainFile(PathOf(obj).c_str(), &list, &why);
    if (r < 0) {
        const std::string msg = "Unable to read " + ShownDrainName(obj);
        perror(msg.c_str());
        if (view) DoMessage(100, 100, view, msg.c_str());
        return 1;
    }
    if (r > 0) {
        // A damaged file is reported with the reason text, and the object keeps the openings it
        // already had.
        EMF_REPORT(ERR_VENT_DAMAGED, why.c_str());
        return 1;
    }
    if (!vd) {  // without the view (tests) the list is taken here
        // The old openings are released before the loaded list takes their place.
        RemoveDrains(obj->drains);
        obj->drains = list;
    }
    return 0;
}

void clear_vents_drains(WINDOW* dialog, VIEW_DATA* vd) {
    VENT_DLG_DATA* vdd = VentOf(dialog);
    bool all = false;
    // With nothing picked, the user is asked first; any answer other than 1 cancels, and 1 clears
    // every opening instead of only the picked ones.
    if (!DocPickedDrains(vd)) {
        if (DoMessageDlg(100, 100, vdd ? vdd->view : nullptr, "None Selected, Clear All?", "Clear", "Cancel", nullptr,
                         nullptr) != 1)
            return;
        all = true;
    }
    DocClearDrains(vd, all ? 1 : 0);
}

// Four decimals, the same format PositionEdit uses to tell whether a field's text still shows the
// stored value.
static void ShowFloat(WINDOW* field, float v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.4f", v);
    SetEditText(field, buf);
    TK_Redraw(field);
}

// The document toggles the pick; if it returns an opening and the dialog is open, the dialog's
// values and fields are filled from that opening. Without the dialog, only the pick changes.
void set_picked_drain(STL_OBJ* obj, int index, VIEW_DATA* vd) {
    drain* d = DocToggleDrainPick(vd, obj, index);
    if (!d) return;
    VENT_DLG_DATA* vdd = VentOf(vd ? vd->dialogs[VDLG_VENTS] : nullptr);
    if (!vdd) return;
    vdd->x = d->x;
    vdd->y = d->y;
    vdd->z = d->z;
    ShowFloat(vdd->xField, d->x);
    ShowFloat(vdd->yField, d->y);
    ShowFloat(vdd->zField, d->z);
    // An opening whose normal z is exactly -1 fills the drain radius; any other fills the vent
    // radius. For example, nz = 1 with radius 2 sets ventRadius to 2 and shows 2.0000.
    if (d->nz == -1.0f) {
        vdd->drainRadius = d->radius;
        ShowFloat(vdd->drainRadiusField, d->radius);
    } else {
        vdd->ventRadius = d->radius;
        ShowFloat(vdd->ventRadiusField, d->radius);
    }
}

// [SECTION] Dialog
// What the dialog shows, into the document (the renderer draws from there): the
// openings while it is open, and the triangle outlines its boxes ask for.
static void PublishDrainView(VENT_DLG_DATA* vdd, VIEW_DATA* vd) {
    // Marks the openings as shown and copies both boxes into the document, then signals a
    // look-only change so the renderer redraws from the new settings.
    vd->drainView.shown = 1;
    vd->drainView.upFacing = IsCheckboxSet(vdd->ventBox) ? 1 : 0;
    vd->drainView.downFacing = IsCheckboxSet(vdd->drainBox) ? 1 : 0;
    DocChanged(vd, DOC_CHANGED_LOOK);
}

// Units come from the view configuration and set the unit label and the default radii. Each field
// edits its float in the record directly within its range. Publishing at the end makes the
// openings appear as soon as the dialog opens.
WINDOW* MakeVentDrainDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    VENT_DLG_DATA* vdd = static_cast<VENT_DLG_DATA*>(NewDialogRecord(sizeof(VENT_DLG_DATA)));
    if (!vdd) return nullptr;
    vdd->view = view;
    const bool inches = viewConfig.units == UNITS_IN;
    snprintf(vdd->unitName, sizeof vdd->unitName, "%s", inches ? "in" : "mm");
    DefaultRadii(inches, &vdd->ventRadius, &vdd->drainRadius);
    WINDOW* dlg = BeginDesignDialog(x, y, 450, 300, WF_CLOSEBOX, " Vents and Drains", 3, EF_VentDrainObj, vdd);
    if (!dlg) return nullptr;
    vdd->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int text = int(SYSCLR[7]);
    const int H = 24;
    std::vector<WINDOW*> parts;
    auto label = [&](int lx, int ly, int w, const char* s, int color) {
        parts.push_back(MakeLabel(dlg, lx, ly, w, H, s, font, color));
    };
    auto field = [&](int fx, int fy, float* v, int id, float lo, float hi) {
        // Each field is bound to a float in vdd and reports to CB_VentsDrains under its id. A
        // failed field is still pushed, as null, so the parts list keeps its order.
        WINDOW* f = MakeTextEdit(dlg, fx, fy, 100, H, TE_REAL, v, 0, id, CB_VentsDrains);
        if (f) {
            DefineEditRange(f, lo, hi);
            f->auxData = vdd;
        }
        parts.push_back(f);
        return f;
    };
    label(10, 10, 130, "Vent Radius: ", int(VentColor()));
    vdd->ventRadiusField = field(140, 10, &vdd->ventRadius, VENT_RADIUS, 0.0001f, 999.0f);
    label(10, 42, 130, "Drain Radius: ", int(DrainColor()));
    vdd->drainRadiusField = field(140, 42, &vdd->drainRadius, DRAIN_RADIUS, 0.0001f, 999.0f);
    label(270, 10, 40, vdd->unitName, text);
    label(10, 84, 26, "X: ", text);
    vdd->xField = field(36, 84, &vdd->x, VENT_X, 0.0f, 10000.0f);
    label(150, 84, 26, "Y: ", text);
    vdd->yField = field(176, 84, &vdd->y, VENT_Y, 0.0f, 10000.0f);
    label(290, 84, 26, "Z: ", text);
    vdd->zField = field(316, 84, &vdd->z, VENT_Z, 0.0f, 10000.0f);
    auto box = [&](int by, const char* text, int id) {
        const int w = DesignTextWidth(text, font) + H + 12;
        return MakeCheck(dlg, 10, by, w, H, text, id, vdd, CB_VentsDrains);
    };
    vdd->ventBox = box(126, "Display Vent Triangles", VENT_SHOW_UP);
    vdd->drainBox = box(158, "Display Drain Triangles", VENT_SHOW_DOWN);
    parts.push_back(vdd->ventBox);
    parts.push_back(vdd->drainBox);
    static const struct {
        const char* text;
        int id;
    } buttons[] = {{"Create", VENT_CREATE}, {"Save", VENT_SAVE}, {"Open", VENT_OPEN}, {"Clear", VENT_CLEAR}};
    // The slots line up one-to-one with buttons[], so each made button is stored in its matching
    // record field.
    WINDOW** slots[] = {&vdd->createButton, &vdd->saveButton, &vdd->openButton, &vdd->clearButton};
    for (int i = 0; i < 4; i++) {
        *slots[i] = MakePushButton(dlg, 10 + i * 108, 210, 98, 32, buttons[i].text, buttons[i].id, vdd, CB_VentsDrains);
        parts.push_back(*slots[i]);
    }
    if (!EndDesignDialog(dlg, parts.data(), int(parts.size()))) return nullptr;
    // Only X and Y can be edited because a move takes X or Y alone, so the Z field is made
    // read-only.
    if (vdd->zField) DisableTextEdit(vdd->zField);
    if (vdd->ventRadiusField) SetKBFocus(vdd->ventRadiusField);
    PublishDrainView(vdd, vd);
    return dlg;
}

static int EF_VentDrainObj(int event, WINDOW* win, void*) {
    VENT_DLG_DATA* vdd = static_cast<VENT_DLG_DATA*>(win->userData);
    WINDOW* view = vdd ? vdd->view : nullptr;
    // The drain view is reset to its defaults and a change is signalled, because openings are
    // drawn only while the dialog is open.
    if (event == WE_DISPOSE && vdd) {
        // The openings are drawn only with the dialog.
        if (VIEW_DATA* vd = DisposingDialogViewData(view)) {
            vd->drainView = DOC_DRAIN_VIEW{};
            DocChanged(vd, DOC_CHANGED_LOOK);
        }
    }
    const int r = DialogEvent(event, win, view, VDLG_VENTS, 0);
    // Redrawn after DialogEvent has handled the dispose, so the view no longer shows the openings.
    if (event == WE_DISPOSE) RedrawDialogView(view);
    return r;
}

static void PositionEdit(VENT_DLG_DATA* vdd, VIEW_DATA* vd, WINDOW* w, bool isX) {
    // A field keeps its edited mark, so it is finished again whenever it loses the
    // focus (a click on the menu bar): only a changed value is a move.
    char shown[32], now[32];
    // The stored value is formatted as ShowFloat shows it and compared with the field's text. For
    // example, x = 12.5 shows as 12.5000, and an unchanged field means no move.
    snprintf(shown, sizeof shown, "%.4f", isX ? vdd->x : vdd->y);
    GetEditText(w, now, sizeof now);
    if (strcmp(shown, now) == 0) return;
    float value = isX ? vdd->x : vdd->y;
    GetEditData(w, &value);
    // Zero means the document moved the single picked opening; the value is kept and focus goes to
    // the other coordinate. Otherwise the field is reset to the stored value and keeps focus.
    if (DocMovePickedDrain(vd, value, isX) == 0) {
        (isX ? vdd->x : vdd->y) = value;
        SetKBFocus(isX ? vdd->yField : vdd->xField);
    } else {
        DoMessage(100, 100, vdd->view, "Selected A Single Vent or Drain");
        ShowFloat(w, isX ? vdd->x : vdd->y);
        SetKBFocus(w);
    }
}

// Without view data nothing happens. Every case except Open with no usable target ends by
// publishing the boxes, so the document's drain view follows any widget.
static int CB_VentsDrains(int id, WINDOW* w, void* record) {
    VENT_DLG_DATA* vdd = static_cast<VENT_DLG_DATA*>(record);
    VIEW_DATA* vd = vdd ? DialogViewData(vdd->view) : nullptr;
    if (!vd) return 0;
    switch (id) {
    case VENT_CREATE: CreateHoles(vd, vdd->ventRadius, vdd->drainRadius); break;
    case VENT_RADIUS:
    case DRAIN_RADIUS: {
        const bool vent = id == VENT_RADIUS;
        // Starts from the current radius, so the stored value is kept when the field gives no
        // value.
        float r = vent ? vdd->ventRadius : vdd->drainRadius;
        GetEditData(w, &r);
        (vent ? vdd->ventRadius : vdd->drainRadius) = r;
        // The flag tells the document whether the vent or the drain radius changed. Focus then
        // moves to the other radius field.
        DocSetDrainRadius(vd, r, vent ? 1 : 0);
        SetKBFocus(vent ? vdd->drainRadiusField : vdd->ventRadiusField);
        break;
    }
    case VENT_X:
    case VENT_Y: PositionEdit(vdd, vd, w, id == VENT_X); break;
    case VENT_CLEAR: clear_vents_drains(vdd->dialog, vd); break;
    case VENT_SAVE: create_arg_files(vdd->dialog, vd); break;
    case VENT_OPEN: {
        // The target is the current object if it is an STL one; with none current, it is the only
        // object when there is exactly one. Otherwise the message is shown and the callback
        // returns without publishing.
        STL_OBJ* target = AsSTL(vd->current);
        if (!vd->current && vd->objectCount == 1) target = AsSTL(vd->objects[0]);
        if (!vd->current && vd->objectCount != 1) {
            DoMessage(100, 100, vdd->view, "No object Currently Selected");
            return 0;
        }
        if (target) open_arg_file(vdd->dialog, target);
        break;
    }
    case VENT_SHOW_UP:
    // These two boxes change only what is drawn, so the view is redrawn and nothing in the
    // document changes.
    case VENT_SHOW_DOWN: RedrawDialogView(vdd->view); break;  // the dialog's own display choice
    default: break;
    }
    PublishDrainView(vdd, vd);
    return 0;
}
