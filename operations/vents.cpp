// vents.cpp - the Vents and Drains dialog, its openings and their drain file.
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
#include "partfiles/drains.h"
#include "render/viewcolor.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/focus.h"
#include "toolkit/itemdefs.h"
#include "toolkit/msgdlg.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

static int EF_VentDrainObj(int event, WINDOW* win, void* data);
static int CB_VentsDrains(int id, WINDOW* w, void* record);

static STL_OBJ* AsSTL(OBJ_HEADER* o) {
    return o && o->kind == OBJ_STL ? reinterpret_cast<STL_OBJ*>(o) : nullptr;
}

static VENT_DLG_DATA* VentOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_VentDrainObj ? static_cast<VENT_DLG_DATA*>(dialog->userData) : nullptr;
}

// [SECTION] Radii and colours
void DefaultRadii(bool inches, float* vent, float* drainR) {
    auto env = [](const char* name, float fallback) {
        const char* s = getenv(name);
        float v = 0.0f;
        // Only a positive finite number is taken; anything else keeps the default.
        if (s && sscanf(s, "%f", &v) == 1 && std::isfinite(v) && v > 0.0f) return v;
        return fallback;
    };
    *vent = env("VENT", inches ? 0.031f : 0.8f);
    *drainR = env("DRAIN", inches ? 0.062f : 1.6f);
}

// ALT_COLOR_FOR_VENT and ALT_COLOR_FOR_DRAIN, read as the renderer reads them.
uint32_t VentColor() { return EnvOverrideColor(int(VENT_COLOR)); }
uint32_t DrainColor() { return EnvOverrideColor(int(DRAIN_COLOR)); }

// [SECTION] Openings
bool FacesUp(float nz) { return std::fabs(nz - 1.0f) < 2e-06f; }
bool FacesDown(float nz) { return std::fabs(nz + 1.0f) < 2e-06f; }

void makeholes(STL_OBJ* obj, drain** list, float ventRadius, float drainRadius) {
    const size_t n = std::min(obj->vertices.size() / 3, std::min(obj->normals.size(), obj->marks.size()));
    int seen = 0;
    for (size_t t = 0; t < n && seen < obj->selectedCount; t++) {
        if (!(obj->marks[t] & MARK_SELECTED)) continue;
        seen++;
        const NORMAL& nm = obj->normals[t];
        if (!FacesUp(nm.z) && !FacesDown(nm.z)) continue;
        const VERTEX* v = &obj->vertices[3 * t];
        const float cx = (v[0].x + v[1].x + v[2].x) / 3.0f;
        const float cy = (v[0].y + v[1].y + v[2].y) / 3.0f;
        const float cz = (v[0].z + v[1].z + v[2].z) / 3.0f;
        drain* d = new_drain(cx, cy, cz, nm.x, nm.y, nm.z, nm.z < 0 ? drainRadius : ventRadius);
        if (d) append_drain(list, d);
    }
}

void CreateHoles(VIEW_DATA* vd, float ventRadius, float drainRadius) {
    for (int i = 0; vd && i < vd->objectCount; i++) {
        STL_OBJ* o = AsSTL(vd->objects[i]);
        if (!o) continue;
        makeholes(o, &o->drains, ventRadius, drainRadius);
        for (size_t t = 0; t < o->marks.size() && o->selectedCount > 0; t++) {
            if (!(o->marks[t] & MARK_SELECTED)) continue;
            o->marks[t] = 0;
            o->selectedCount--;
        }
        o->selectedCount = 0;
    }
}

int num_picked(const drain* list) {
    int n = 0;
    for (; list; list = list->next) n += list->picked ? 1 : 0;
    return n;
}

void set_picked_pos(drain* list, float value, int isX) {
    for (; list; list = list->next)
        if (list->picked) (isX ? list->x : list->y) = value;
}

void changeradius(drain* list, float radius, int isVent) {
    for (; list; list = list->next)
        if (list->picked && list->nz == (isVent ? 1.0f : -1.0f)) list->radius = radius;
}

void deletepickedholes(drain** list) {
    while (*list) {
        if ((*list)->picked) {
            drain* gone = *list;
            *list = gone->next;
            free(gone);
        } else {
            list = &(*list)->next;
        }
    }
}

void clearallholes(drain** list) {
    RemoveDrains(*list);
    *list = nullptr;
}

// [SECTION] Drain files
int LoadDrainFile(const char* stlPath, drain** out, std::string* why) {
    *out = nullptr;
    why->clear();
    const std::string name = DrainFileName(stlPath);
    FILE* fp = fopen(name.c_str(), "rb");
    if (!fp) return -1;
    std::string text;
    char buf[8192];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, got);
    const bool readError = ferror(fp) != 0;
    fclose(fp);
    if (readError) {
        errno = EIO;
        return -1;
    }
    // Every token must be a finite number, seven to a record, and radii above 0.
    std::vector<float> values;
    int line = 1;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        if (*p == '\n') {
            line++;
            p++;
            continue;
        }
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\f' || *p == '\v') {
            p++;
            continue;
        }
        char* stop = nullptr;
        const float v = strtof(p, &stop);
        const char* tokEnd = p;
        while (tokEnd < end && !strchr(" \t\r\n\f\v", *tokEnd) && *tokEnd) tokEnd++;
        if (stop != tokEnd || !std::isfinite(v)) {
            *why = name + " line " + std::to_string(line) + ": \"" +
                   std::string(p, size_t(std::min<ptrdiff_t>(tokEnd - p, 40))) + "\" is not a number";
            return 1;
        }
        values.push_back(v);
        if (values.size() % 7 == 0 && !(v > 0.0f)) {
            *why = name + " line " + std::to_string(line) + ": the radius is not above 0";
            return 1;
        }
        p = tokEnd;
    }
    if (values.size() % 7 != 0) {
        *why = name + ": the last record has " + std::to_string(values.size() % 7) + " of its 7 numbers";
        return 1;
    }
    drain* list = nullptr;
    for (size_t i = 0; i < values.size(); i += 7) {
        drain* d = new_drain(values[i], values[i + 1], values[i + 2], values[i + 3], values[i + 4], values[i + 5],
                             values[i + 6]);
        if (!d) {
            RemoveDrains(list);
            errno = ENOMEM;
            return -1;
        }
        append_drain(&list, d);
    }
    *out = list;
    return 0;
}

int SaveDrainFile(const char* stlPath, const drain* list) {
    if (!list) return RemoveDrainFile(stlPath) == 0 ? 0 : 1;
    const std::string name = DrainFileName(stlPath);
    const std::string text = DrainsToText(list);
    return SafeWriteBytes(name.c_str(), text.data(), text.size());
}

// [SECTION] Commands
// The objects a command acts on: the current one, or all when none is current.
static bool InScope(const VIEW_DATA* vd, const OBJ_HEADER* o) { return !vd->current || vd->current == o; }

// The part's file with the folder it was loaded from: the drain file lies beside it
// whatever the working directory is now.
static std::string PathOf(const STL_OBJ* o) { return ObjectFilePath(&o->head); }
// The drain file's name as messages show it: as the part was named when loaded.
static std::string ShownDrainName(const STL_OBJ* o) {
    return DrainFileName(o->path.empty() ? o->head.name : o->path.c_str());
}

int create_arg_file(WINDOW* dialog, STL_OBJ* obj) {
    VENT_DLG_DATA* vdd = VentOf(dialog);
    WINDOW* view = vdd ? vdd->view : nullptr;
    const std::string name = ShownDrainName(obj);
    if (!obj->drains) {
        RemoveDrainFile(PathOf(obj).c_str());
        return 0;
    }
    if (SaveDrainFile(PathOf(obj).c_str(), obj->drains) != 0) {
        // SafeWriteFile has shown the system's reason.
        fprintf(stderr, "Unable to write %s\n", name.c_str());
        return 1;
    }
    const std::string msg = name + " Saved";
    if (view) DoMessageDlg(100, 100, view, msg.c_str(), "Continue", nullptr, nullptr, nullptr);
    return 0;
}

void create_arg_files(WINDOW* dialog, VIEW_DATA* vd) {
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
    errno = 0;
    const int r = LoadDrainFile(PathOf(obj).c_str(), &list, &why);
    if (r < 0) {
        const std::string msg = "Unable to read " + ShownDrainName(obj);
        perror(msg.c_str());
        if (view) DoMessageDlg(100, 100, view, msg.c_str(), "Continue", nullptr, nullptr, nullptr);
        return 1;
    }
    if (r > 0) {
        EMF_REPORT(ERR_VENT_DAMAGED, why.c_str());
        return 1;
    }
    RemoveDrains(obj->drains);
    obj->drains = list;
    return 0;
}

void clear_vents_drains(WINDOW* dialog, VIEW_DATA* vd) {
    VENT_DLG_DATA* vdd = VentOf(dialog);
    int picked = 0;
    for (int i = 0; i < vd->objectCount && !picked; i++) {
        STL_OBJ* o = AsSTL(vd->objects[i]);
        if (o && InScope(vd, &o->head)) picked = num_picked(o->drains);
    }
    bool all = false;
    if (!picked) {
        if (DoMessageDlg(100, 100, vdd ? vdd->view : nullptr, "None Selected, Clear All?", "Clear", "Cancel", nullptr,
                         nullptr) != 1)
            return;
        all = true;
    }
    for (int i = 0; i < vd->objectCount; i++) {
        STL_OBJ* o = AsSTL(vd->objects[i]);
        if (!o || !InScope(vd, &o->head)) continue;
        if (all) clearallholes(&o->drains);
        else deletepickedholes(&o->drains);
    }
}

static void ShowFloat(WINDOW* field, float v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.4f", v);
    SetEditText(field, buf);
    TK_Redraw(field);
}

void set_picked_drain(STL_OBJ* obj, int index, VIEW_DATA* vd) {
    drain* d = obj ? obj->drains : nullptr;
    for (int i = 0; d && i < index; i++) d = d->next;
    if (!d || index < 0) return;
    if (d->picked) {
        d->picked = 0;
        return;
    }
    d->picked = 1;
    VENT_DLG_DATA* vdd = VentOf(vd ? vd->dialogs[VDLG_VENTS] : nullptr);
    if (!vdd) return;
    vdd->x = d->x;
    vdd->y = d->y;
    vdd->z = d->z;
    ShowFloat(vdd->xField, d->x);
    ShowFloat(vdd->yField, d->y);
    ShowFloat(vdd->zField, d->z);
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
    vd->drainView.shown = 1;
    vd->drainView.upFacing = IsCheckboxSet(vdd->ventBox) ? 1 : 0;
    vd->drainView.downFacing = IsCheckboxSet(vdd->drainBox) ? 1 : 0;
    DocChanged(vd, DOC_CHANGED_LOOK);
}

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
        parts.push_back(MakeTextDsp(dlg, lx, ly, w, H, s, 0, font, color, 0));
    };
    auto field = [&](int fx, int fy, float* v, int id, float lo, float hi) {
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
        return MakeCheckbox(dlg, 10, by, w, H, TGL_BEVEL, text, id, vdd, CB_VentsDrains);
    };
    vdd->ventBox = box(126, "Display Vent Triangles", VENT_SHOW_UP);
    vdd->drainBox = box(158, "Display Drain Triangles", VENT_SHOW_DOWN);
    parts.push_back(vdd->ventBox);
    parts.push_back(vdd->drainBox);
    static const struct {
        const char* text;
        int id;
    } buttons[] = {{"Create", VENT_CREATE}, {"Save", VENT_SAVE}, {"Open", VENT_OPEN}, {"Clear", VENT_CLEAR}};
    WINDOW** slots[] = {&vdd->createButton, &vdd->saveButton, &vdd->openButton, &vdd->clearButton};
    for (int i = 0; i < 4; i++) {
        *slots[i] = MakeButton(dlg, 10 + i * 108, 210, 98, 32, BTN_ROUNDBORDER, buttons[i].text, short(buttons[i].id),
                               vdd, CB_VentsDrains);
        parts.push_back(*slots[i]);
    }
    if (!EndDesignDialog(dlg, parts.data(), int(parts.size()))) return nullptr;
    if (vdd->zField) DisableTextEdit(vdd->zField);
    if (vdd->ventRadiusField) SetKBFocus(vdd->ventRadiusField);
    PublishDrainView(vdd, vd);
    return dlg;
}

static int EF_VentDrainObj(int event, WINDOW* win, void*) {
    VENT_DLG_DATA* vdd = static_cast<VENT_DLG_DATA*>(win->userData);
    WINDOW* view = vdd ? vdd->view : nullptr;
    if (event == WE_DISPOSE && vdd) {
        // The openings are drawn only with the dialog.
        if (VIEW_DATA* vd = DisposingDialogViewData(view)) {
            vd->drainView = DOC_DRAIN_VIEW{};
            DocChanged(vd, DOC_CHANGED_LOOK);
        }
    }
    const int r = DialogEvent(event, win, view, VDLG_VENTS, 0);
    if (event == WE_DISPOSE) RedrawDialogView(view);
    return r;
}

static void PositionEdit(VENT_DLG_DATA* vdd, VIEW_DATA* vd, WINDOW* w, bool isX) {
    float value = isX ? vdd->x : vdd->y;
    GetEditData(w, &value);
    int picked = 0;
    for (int i = 0; i < vd->objectCount; i++) {
        STL_OBJ* o = AsSTL(vd->objects[i]);
        if (o && InScope(vd, &o->head)) picked += num_picked(o->drains);
    }
    if (picked == 1) {
        for (int i = 0; i < vd->objectCount; i++) {
            STL_OBJ* o = AsSTL(vd->objects[i]);
            if (o && InScope(vd, &o->head)) set_picked_pos(o->drains, value, isX);
        }
        (isX ? vdd->x : vdd->y) = value;
        SetKBFocus(isX ? vdd->yField : vdd->xField);
    } else {
        DoMessageDlg(100, 100, vdd->view, "Selected A Single Vent or Drain", "Continue", nullptr, nullptr, nullptr);
        ShowFloat(w, isX ? vdd->x : vdd->y);
        SetKBFocus(w);
    }
}

static int CB_VentsDrains(int id, WINDOW* w, void* record) {
    VENT_DLG_DATA* vdd = static_cast<VENT_DLG_DATA*>(record);
    VIEW_DATA* vd = vdd ? DialogViewData(vdd->view) : nullptr;
    if (!vd) return 0;
    switch (id) {
    case VENT_CREATE: CreateHoles(vd, vdd->ventRadius, vdd->drainRadius); break;
    case VENT_RADIUS:
    case DRAIN_RADIUS: {
        const bool vent = id == VENT_RADIUS;
        float r = vent ? vdd->ventRadius : vdd->drainRadius;
        GetEditData(w, &r);
        (vent ? vdd->ventRadius : vdd->drainRadius) = r;
        for (int i = 0; i < vd->objectCount; i++)
            if (STL_OBJ* o = AsSTL(vd->objects[i])) changeradius(o->drains, r, vent ? 1 : 0);
        SetKBFocus(vent ? vdd->drainRadiusField : vdd->ventRadiusField);
        break;
    }
    case VENT_X:
    case VENT_Y: PositionEdit(vdd, vd, w, id == VENT_X); break;
    case VENT_CLEAR: clear_vents_drains(vdd->dialog, vd); break;
    case VENT_SAVE: create_arg_files(vdd->dialog, vd); break;
    case VENT_OPEN: {
        STL_OBJ* target = AsSTL(vd->current);
        if (!vd->current && vd->objectCount == 1) target = AsSTL(vd->objects[0]);
        if (!vd->current && vd->objectCount != 1) {
            DoMessageDlg(100, 100, vdd->view, "No object Currently Selected", "Continue", nullptr, nullptr, nullptr);
            return 0;
        }
        if (target) open_arg_file(vdd->dialog, target);
        break;
    }
    default: break;
    }
    PublishDrainView(vdd, vd);
    RedrawDialogView(vdd->view);
    return 0;
}
