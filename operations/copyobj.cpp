// copyobj.cpp - object copy: names, deep copies, the dialog.
#include "operations/copyobj.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/sliced.h"
#include "operations/dlgview.h"
#include "operations/objxform.h"
#include "partfiles/drains.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/itemdefs.h"
#include "toolkit/msgdlg.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

constexpr int COPY_LAST_NUMBER = 99;

// [SECTION] Names
static std::string& PathOf(OBJ_HEADER* obj) {
    static std::string none;
    if (obj->kind == OBJ_STL) return reinterpret_cast<STL_OBJ*>(obj)->path;
    if (obj->kind == OBJ_SLC) return reinterpret_cast<SLC_OBJ*>(obj)->path;
    none.clear();
    return none;
}

static std::string DirectoryOf(OBJ_HEADER* obj) {
    if (obj->kind == OBJ_STL) return reinterpret_cast<STL_OBJ*>(obj)->directory;
    if (obj->kind == OBJ_SLC) return reinterpret_cast<SLC_OBJ*>(obj)->directory;
    return "";
}

// The object's file name: the full name as loaded, else the (cut) name field.
static std::string FileNameOf(OBJ_HEADER* obj) {
    const std::string& p = PathOf(obj);
    return p.empty() ? std::string(obj->name) : p;
}

bool CopyNameBase(const std::string& name, const char* extension, std::string* base, int* first) {
    if (name.empty()) return false;
    // Lower case in the file name only: a folder is found by its exact name.
    std::string s = name;
    const size_t slash = s.rfind('/');
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < s.size(); i++)
        s[i] = char(tolower(static_cast<unsigned char>(s[i])));
    const size_t cut = s.find(extension, slash == std::string::npos ? 0 : slash + 1);
    if (cut != std::string::npos) s.erase(cut);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    int n = 1;
    const size_t us = s.rfind('_');
    if (us != std::string::npos && us + 1 < s.size() && (slash == std::string::npos || us > slash)) {
        bool digits = true;
        for (size_t i = us + 1; i < s.size(); i++) digits = digits && isdigit(static_cast<unsigned char>(s[i]));
        // More digits than any k below 100 can have stop the search anyway.
        if (digits) {
            const std::string num = s.substr(us + 1);
            n = num.size() > 6 ? 1000000 : atoi(num.c_str());
            s.erase(us);
        }
    }
    *base = s;
    *first = n;
    return true;
}

static std::string Candidate(const std::string& base, int k, const char* extension) {
    char number[16];
    snprintf(number, sizeof number, "_%i", k);
    return base + number + extension;
}

static bool OnDisk(const std::string& name, const std::string& dir) {
    const std::string path = !name.empty() && name[0] != '/' && !dir.empty() ? dir + "/" + name : name;
    return access(path.c_str(), F_OK) == 0;
}

static bool InView(VIEW_DATA* vd, const std::string& name) {
    for (int i = 0; i < vd->objectCount; i++)
        if (FileNameOf(vd->objects[i]) == name) return true;
    return false;
}

int nextname(VIEW_DATA* vd, OBJ_HEADER* obj, const char* extension) {
    std::string base;
    int k;
    if (!CopyNameBase(FileNameOf(obj), extension, &base, &k)) return 0;
    const std::string dir = DirectoryOf(obj);
    // Free both on disk and in the view: a name taken on disk would have a later Save
    // overwrite that file.
    while (k <= COPY_LAST_NUMBER &&
           (OnDisk(Candidate(base, k, extension), dir) || InView(vd, Candidate(base, k, extension))))
        k++;
    if (k > COPY_LAST_NUMBER) return 0;
    const std::string name = Candidate(base, k, extension);
    PathOf(obj) = name;
    SetObjectName(obj, name.c_str());
    return 1;
}

// [SECTION] Cloning
static int AddObject(VIEW_DATA* vd, OBJ_HEADER* obj) {
    const OBJECT_OPS_HOOKS* h = ObjectOpsHooks();
    if (h->addObject) return h->addObject(vd, obj);
    if (DocAppendObject(vd, obj) != 0) {
        EMF_REPORT(ERR_VIEW_TOOMANY, nullptr);
        FreeObject(obj);
        return 1;
    }
    DocUpdateBounds(vd);
    return 0;
}

static drain* CopyDrains(const drain* list) {
    drain* out = nullptr;
    for (const drain* d = list; d; d = d->next) {
        drain* n = new_drain(d->x, d->y, d->z, d->nx, d->ny, d->nz, d->radius);
        if (!n) break;
        n->picked = d->picked;
        append_drain(&out, n);
    }
    return out;
}

STL_OBJ* CloneSTLObject(VIEW_DATA* vd, WINDOW* view, STL_OBJ* source, const TRANSFORM* offset) {
    (void)view;
    STL_OBJ* copy = NewSTLObj();
    if (!copy) return nullptr;
    copy->head = source->head;
    copy->head.refCount = 1;  // a new record, owned by the view alone
    memcpy(copy->header, source->header, sizeof copy->header);
    copy->directory = source->directory;
    copy->path = source->path;
    copy->volume = source->volume;
    copy->area = source->area;
    nextname(vd, &copy->head, ".stl");
    copy->vertices = source->vertices;
    copy->normals = source->normals;
    copy->marks = source->marks;
    // The selection moves with the copy.
    copy->selectedCount = source->selectedCount;
    for (uint8_t& m : source->marks) m = uint8_t(m & ~MARK_SELECTED);
    source->selectedCount = 0;
    copy->drains = CopyDrains(source->drains);
    UnhiliteObject(&source->head);
    SetSTLColors(vd, copy);
    source->head.extents = source->head.initialExtents;
    if (AddObject(vd, &copy->head) != 0) return nullptr;

    TRANSFORM& t = copy->head.transform;
    for (int i = 0; i < 3; i++) t.translation[i] += offset->translation[i];
    for (drain* d = copy->drains; d; d = d->next)
        TranslateDrain(d, offset->translation[0], offset->translation[1], offset->translation[2]);
    vd->current = &copy->head;
    float m[4][4];
    ObjectMatrix(vd, &copy->head, m);
    ApplyMatrixToExtents(vd, 0);
    ApplyMatrix(copy, copy->vertices.data(), m);
    ResetTransformKeepCentre(&t);
    copy->head.initialExtents = copy->head.extents;
    return copy;
}

SLC_OBJ* CloneSLCObject(VIEW_DATA* vd, WINDOW* view, SLC_OBJ* source, const TRANSFORM* offset, bool* refused) {
    if (refused) *refused = false;
    SLC_OBJ* copy = NewSLCObj();
    if (!copy) return nullptr;
    copy->head = source->head;
    copy->head.refCount = 1;
    copy->entries = source->entries;  // each entry's contour is its own vector: a deep copy
    copy->sel = source->sel;
    copy->layerCount = source->layerCount;
    copy->zLow = source->zLow;
    copy->zHigh = source->zHigh;
    copy->header = source->header;
    copy->sampleTableSize = source->sampleTableSize;
    copy->sampleTable = source->sampleTable;
    copy->keySection = source->keySection;
    copy->directory = source->directory;
    copy->path = source->path;
    SetSlicedColors(&copy->head, vd->objectCount % 13);
    nextname(vd, &copy->head, ".slc");
    UnhiliteObject(&source->head);
    source->head.extents = source->head.initialExtents;
    if (AddObject(vd, &copy->head) != 0) return nullptr;

    TRANSFORM& t = copy->head.transform;
    for (int i = 0; i < 3; i++) t.translation[i] += offset->translation[i];
    vd->current = &copy->head;
    ApplyMatrixToExtents(vd, 0);
    if (!ObjectPending(vd, &copy->head)) return copy;
    if (SLCRotationRefused(vd, &copy->head)) {
        if (view) DoMessageDlg(50, 50, view, SLC_ROTATION_MESSAGE, "Continue", nullptr, nullptr, nullptr);
        if (refused) *refused = true;
        return copy;
    }
    float m[4][4];
    ObjectMatrix(vd, &copy->head, m);
    ApplyMatrixToSLC(copy, m);
    ResetTransformKeepCentre(&t);
    copy->head.initialExtents = copy->head.extents;
    DocUpdateLayerBounds(vd);
    return copy;
}

int CloneCurrentObject(VIEW_DATA* vd, WINDOW* view, const TRANSFORM* offset) {
    if (!vd || vd->objectCount == 0 || !vd->current) return 0;
    OBJ_HEADER* cur = vd->current;
    if (cur->kind == OBJ_STL) {
        CloneSTLObject(vd, view, reinterpret_cast<STL_OBJ*>(cur), offset);
        return 0;
    }
    if (cur->kind == OBJ_SLC) {
        bool refused = false;
        CloneSLCObject(vd, view, reinterpret_cast<SLC_OBJ*>(cur), offset, &refused);
        return refused ? 1 : 0;
    }
    return 0;
}

// [SECTION] The dialog
struct COPY_DLG_DATA {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* name;      // the current object's file name, or "None"
    WINDOW* field[3];  // X, Y, Z offsets
    TRANSFORM offset;  // translation read from the fields at "Copy"
};

// The one copy dialog of the program, or null.
static COPY_DLG_DATA* copyDlg = nullptr;

static int EF_CopyObj(int event, WINDOW* win, void* data);

static COPY_DLG_DATA* CopyOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_CopyObj ? static_cast<COPY_DLG_DATA*>(dialog->userData) : nullptr;
}

void UpdateCopyDlgParameters(WINDOW* dialog) {
    COPY_DLG_DATA* cd = CopyOf(dialog);
    VIEW_DATA* vd = cd ? DialogViewData(cd->view) : nullptr;
    if (!vd) return;
    TD_SetText(cd->name, vd->current ? vd->current->name : "None");
    TK_Redraw(dialog);
}

static float FieldValue(WINDOW* field) {
    char text[40] = "";
    GetEditText(field, text, sizeof text);
    char* end = nullptr;
    const double v = strtod(text, &end);
    return end != text && v >= -10000.0 && v <= 10000.0 ? float(v) : 0.0f;
}

int CB_CopyObj(int id, WINDOW* dialog, const char*) {
    COPY_DLG_DATA* cd = CopyOf(dialog);
    VIEW_DATA* vd = cd ? DialogViewData(cd->view) : nullptr;
    if (!vd) return 0;
    switch (id) {
    case COPY_X:
    case COPY_Y:
    case COPY_Z: SendEvent(WE_TAKE_FOCUS, cd->field[id % 3], nullptr); break;
    case COPY_COPY: {
        if (!vd->current) break;
        for (int i = 0; i < 3; i++) cd->offset.translation[i] = FieldValue(cd->field[i]);
        const int kind = vd->current->kind;
        const int before = vd->objectCount;
        WINDOW* view = cd->view;
        CloneCurrentObject(vd, view, &cd->offset);
        DocUpdateBounds(vd);
        const OBJECT_OPS_HOOKS* h = ObjectOpsHooks();
        if (vd->objectCount > before && h->objectAdded) h->objectAdded(view, kind);
        RefreshViewDialogs(view);
        RedrawDialogView(view);
        return 0;  // the refresh may have re-made this dialog's texts; nothing more here
    }
    case COPY_RESET:
        for (WINDOW* f : cd->field) SetEditText(f, "0");
        TK_Redraw(dialog);
        break;
    case COPY_CLEAR: {
        if (!vd->current) break;
        WINDOW* view = cd->view;
        const OBJECT_OPS_HOOKS* h = ObjectOpsHooks();
        // The shell deletes the object and, when the view is left empty, closes the
        // object dialogs: this one may be gone afterwards.
        if (h->clearCurrent) h->clearCurrent(view);
        return 0;
    }
    default: break;
    }
    return 0;
}

static int CB_CopyWidget(int id, WINDOW*, void* record) {
    COPY_DLG_DATA* cd = static_cast<COPY_DLG_DATA*>(record);
    return cd ? CB_CopyObj(id, cd->dialog, nullptr) : 0;
}

static int EF_CopyObj(int event, WINDOW* win, void*) {
    COPY_DLG_DATA* cd = static_cast<COPY_DLG_DATA*>(win->userData);
    if (event == WE_DISPOSE && cd == copyDlg) copyDlg = nullptr;
    return DialogEvent(event, win, cd ? cd->view : nullptr, VDLG_COPY, 0);
}

static const int CP_W = 510, CP_H = 300, CP_BORDER = 3, CP_ROW_H = 22;

WINDOW* MakeCopyDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    if (vd->objectCount > 0 && vd->objects[0]->kind != OBJ_STL && vd->objects[0]->kind != OBJ_SLC) return nullptr;
    COPY_DLG_DATA* cd = static_cast<COPY_DLG_DATA*>(NewDialogRecord(sizeof(COPY_DLG_DATA)));
    if (!cd) return nullptr;
    cd->view = view;
    ClearTransform(&cd->offset, 0);
    WINDOW* dlg = BeginDesignDialog(x, y, CP_W, CP_H, WF_CLOSEBOX, " Object Copy", CP_BORDER, EF_CopyObj, cd);
    if (!dlg) return nullptr;
    cd->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    auto label = [&](int lx, int ly, int lw, const char* s) {
        return MakeTextDsp(dlg, lx, ly, lw, CP_ROW_H, s, 0, font, color, 0);
    };
    // Made at its menu position (970, 465) the dialog reaches past a 1280-pixel screen,
    // which cuts it to its left 290 pixels or so: everything sits in that part.
    std::vector<WINDOW*> parts;
    parts.push_back(label(8, 8, 200, "Selected Object:"));
    cd->name = MakeTextDsp(dlg, 8, 32, 270, CP_ROW_H, vd->current ? vd->current->name : "None", OBJ_NAME_LEN + 8,
                           font, color, TD_BORDER);
    parts.push_back(cd->name);
    parts.push_back(label(8, 64, 150, "Translate:"));
    static const char* const axes[3] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; i++) {
        const int row = 90 + 28 * i;
        parts.push_back(label(20, row, 26, axes[i]));
        const float zero = 0.0f;
        cd->field[i] = MakeTextEdit(dlg, 50, row, 140, CP_ROW_H, TE_REAL, &zero, 14, COPY_X + i, CB_CopyWidget);
        if (cd->field[i]) {
            DefineEditRange(cd->field[i], -10000.0f, 10000.0f);
            cd->field[i]->auxData = cd;
            SetEditText(cd->field[i], "0");
        }
        parts.push_back(cd->field[i]);
    }
    static const struct {
        const char* text;
        int id;
    } buttons[] = {{"Copy", COPY_COPY}, {"Reset", COPY_RESET}, {"Clear", COPY_CLEAR}};
    for (int i = 0; i < 3; i++)
        parts.push_back(MakeButton(dlg, 8 + 92 * i, 190, 84, 28, BTN_ROUNDBORDER, buttons[i].text,
                                   short(buttons[i].id), cd, CB_CopyWidget));
    if (!EndDesignDialog(dlg, parts.data(), int(parts.size()))) return nullptr;
    copyDlg = cd;
    SendEvent(WE_TAKE_FOCUS, cd->field[0], nullptr);
    return dlg;
}
