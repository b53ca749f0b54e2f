// objxform.cpp - object transformation: matrices, baking, extents, the dialog.
#include "operations/objxform.h"
#include "render/stledges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/slc.h"
#include "formats/sliced.h"
#include "formats/stl.h"
#include "formats/stlobj.h"
#include "operations/dlgview.h"
#include "render/drawview.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/itemdefs.h"
#include "toolkit/msgdlg.h"
#include "toolkit/slider.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

const char* const SLC_ROTATION_MESSAGE = "Cannot save SLC object.  Rotate X,Y must be zero";

// [SECTION] Hooks
static OBJECT_OPS_HOOKS opsHooks = {};

void SetObjectOpsHooks(const OBJECT_OPS_HOOKS* hooks) { opsHooks = hooks ? *hooks : OBJECT_OPS_HOOKS{}; }
const OBJECT_OPS_HOOKS* ObjectOpsHooks() { return &opsHooks; }

// [SECTION] Matrices
void MatIdentity(float m[4][4]) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) m[i][j] = i == j ? 1.0f : 0.0f;
}

// m = a * m, as each call of the graphics layer's matrix stack does.
static void PreMultiply(float m[4][4], const float a[4][4]) {
    float r[4][4];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r[i][j] = a[i][0] * m[0][j] + a[i][1] * m[1][j] + a[i][2] * m[2][j] + a[i][3] * m[3][j];
    memcpy(m, r, sizeof r);
}

static void Translate(float m[4][4], float x, float y, float z) {
    float a[4][4];
    MatIdentity(a);
    a[3][0] = x, a[3][1] = y, a[3][2] = z;
    PreMultiply(m, a);
}

static void Scale(float m[4][4], float x, float y, float z) {
    float a[4][4];
    MatIdentity(a);
    a[0][0] = x, a[1][1] = y, a[2][2] = z;
    PreMultiply(m, a);
}

// The rotation of gfx_rot: right-handed, for row vectors, angle converted in double.
static void Rotate(float m[4][4], float degrees, int axis) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const float c = float(std::cos(r)), s = float(std::sin(r));
    float a[4][4];
    MatIdentity(a);
    const int i = (axis + 1) % 3, k = (axis + 2) % 3;
    a[i][i] = c, a[i][k] = s, a[k][i] = -s, a[k][k] = c;
    PreMultiply(m, a);
}

void MulTransform(float m[4][4], const TRANSFORM* t, int pivotAtCentre) {
    float pivot[3];
    for (int i = 0; i < 3; i++) pivot[i] = pivotAtCentre ? t->centre[i] : t->centre[i] - t->translation[i];
    // The calls of TransformMatrix in the same order: the last one acts first on a point.
    Translate(m, t->translation[0], t->translation[1], t->translation[2]);
    Translate(m, pivot[0], pivot[1], pivot[2]);
    Scale(m, t->scale[0], t->scale[1], t->scale[2]);
    Rotate(m, t->rotation[2], 2);
    Rotate(m, t->rotation[1], 1);
    Rotate(m, t->rotation[0], 0);
    Translate(m, -pivot[0], -pivot[1], -pivot[2]);
}

void ObjectMatrix(VIEW_DATA* vd, const OBJ_HEADER* obj, float m[4][4]) {
    const int atCentre = OrientPivotAtCentre(vd);
    MatIdentity(m);
    MulTransform(m, &vd->sceneTransform, atCentre);
    MulTransform(m, &obj->transform, atCentre);
}

bool TransformMoves(const TRANSFORM* t) {
    for (int i = 0; i < 3; i++)
        if (t->translation[i] != 0.0f || t->rotation[i] != 0.0f || t->scale[i] != 1.0f) return true;
    return false;
}

bool ObjectPending(const VIEW_DATA* vd, const OBJ_HEADER* obj) {
    return (obj->flags & OBJF_MODIFIED) || TransformMoves(&obj->transform) || TransformMoves(&vd->sceneTransform);
}

bool SLCRotationRefused(const VIEW_DATA* vd, const OBJ_HEADER* obj) {
    // Truncated toward zero: half a degree is let through.
    for (const TRANSFORM* t : {&vd->sceneTransform, &obj->transform})
        if (int(t->rotation[0]) != 0 || int(t->rotation[1]) != 0) return true;
    return false;
}

void ResetTransformKeepCentre(TRANSFORM* t) {
    for (int i = 0; i < 3; i++) {
        t->rotation[i] = 0.0f;
        t->scale[i] = 1.0f;
        t->translation[i] = 0.0f;
    }
}

// [SECTION] Baking
static inline void XformPoint(const float m[4][4], float x, float y, float z, float* out) {
    out[0] = m[0][0] * x + m[1][0] * y + m[2][0] * z + m[3][0];
    out[1] = m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1];
    out[2] = m[0][2] * x + m[1][2] * y + m[2][2] * z + m[3][2];
}

void ApplyMatrix(STL_OBJ* obj, VERTEX* vertices, const float m[4][4]) {
    if (!obj || !vertices) return;
    // The outline edges' background join may be reading these vertices.
    if (vertices == obj->vertices.data()) ForgetSTLOutlineEdges(obj);
    const size_t n = obj->vertices.size();
    for (size_t i = 0; i < n; i++) {
        VERTEX& v = vertices[i];
        float p[3];
        XformPoint(m, v.x, v.y, v.z, p);
        v.x = p[0], v.y = p[1], v.z = p[2];
    }
    if (vertices == obj->vertices.data()) {
        const size_t tris = std::min(n / 3, obj->normals.size());
        for (size_t t = 0; t < tris; t++) {
            NORMAL& nn = obj->normals[t];
            ComputeNormal(&vertices[3 * t], &nn.x, &nn.y, &nn.z);
        }
    }
    obj->head.flags |= OBJF_MODIFIED;
}

static float LayerZ(const float m[4][4], float z) { return m[0][2] + m[1][2] + m[2][2] * z + m[3][2]; }

void ApplyMatrixToSLC(SLC_OBJ* obj, const float m[4][4]) {
    if (!obj) return;
    for (SLC_SAMPLE& s : obj->sampleTable) s.zmin = LayerZ(m, s.zmin);
    const size_t n = obj->entries.size();
    for (size_t e = 0; e < n; e++) {
        SLC_ENTRY& en = obj->entries[e];
        const float z = en.z;
        if (e + 1 < n) {  // the end entry has no contour
            std::vector<float>& v = en.vertices;
            for (size_t k = 0; k + 1 < v.size(); k += 2) {
                const float x = v[k], y = v[k + 1];
                v[k] = m[0][0] * x + m[1][0] * y + m[2][0] * z + m[3][0];
                v[k + 1] = m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1];
            }
        }
        en.z = LayerZ(m, z);
    }
    obj->zLow = LayerZ(m, obj->zLow);
    obj->zHigh = LayerZ(m, obj->zHigh);
    if (obj->zLow > obj->zHigh) std::swap(obj->zLow, obj->zHigh);
    obj->head.flags |= OBJF_MODIFIED;
}

void ReverseTriangles(STL_OBJ* obj) {
    if (!obj) return;
    ForgetSTLOutlineEdges(obj);
    const size_t tris = obj->vertices.size() / 3;
    for (size_t t = 0; t < tris; t++) std::swap(obj->vertices[3 * t], obj->vertices[3 * t + 1]);
    if (obj->vertexNormals.size() == obj->vertices.size())
        for (size_t t = 0; t < tris; t++) std::swap(obj->vertexNormals[3 * t], obj->vertexNormals[3 * t + 1]);
}

void CheckForSTLs(VIEW_DATA* vd) {
    if (vd->current) {
        if (vd->current->kind == OBJ_STL) ReverseTriangles(reinterpret_cast<STL_OBJ*>(vd->current));
        return;
    }
    for (int i = 0; i < vd->objectCount; i++)
        if (vd->objects[i]->kind == OBJ_STL) ReverseTriangles(reinterpret_cast<STL_OBJ*>(vd->objects[i]));
}

// [SECTION] Extents
void Extent_Vdata(VIEW_DATA* vd) {
    if (vd->objectCount == 0) {
        DocUpdateBounds(vd);  // all zeros
        return;
    }
    ResetExtents(&vd->bounds);
    for (int i = 0; i < vd->objectCount; i++) {
        const EXTENTS& e = vd->objects[i]->extents;
        WidenExtents(&vd->bounds, e.xmin, e.ymin, e.zmin);
        WidenExtents(&vd->bounds, e.xmax, e.ymax, e.zmax);
    }
}

void STLAreaVolume(const STL_OBJ* obj, const VERTEX* verts, float* area, float* volume) {
    const bool withVolume = !strstr(obj->header, "ZEL-ASG") && !strstr(obj->header, "BWSTL") &&
                            !strstr(obj->header, "Magics");
    double a = 0.0, v = 0.0;  // in double: a million float additions lose digits
    const size_t tris = obj->vertices.size() / 3;
    for (size_t t = 0; t < tris; t++) {
        a += area_triangle(&verts[3 * t].x);
        if (withVolume) v += CalcTriVolume(&verts[3 * t]);
    }
    *area = float(a);
    *volume = withVolume ? float(v) : 0.0f;
}

static bool ScaleId(int id) {
    return id == OXF_RESET || id == OXF_ALL_AXES || id == OXF_SCALE_X || id == OXF_SCALE_Y ||
           id == OXF_SCALE_Z || id == OXF_INCH_TO_MM || id == OXF_MM_TO_INCH;
}

static void ObjectExtents(VIEW_DATA* vd, OBJ_HEADER* obj, int id) {
    if (obj->kind != OBJ_STL && obj->kind != OBJ_SLC) return;
    float m[4][4];
    ObjectMatrix(vd, obj, m);
    EXTENTS& e = obj->extents;
    ResetExtents(&e);
    if (obj->kind == OBJ_STL) {
        STL_OBJ* stl = reinterpret_cast<STL_OBJ*>(obj);
        const bool figures = ScaleId(id);
        std::vector<VERTEX> moved;
        if (figures) moved.resize(stl->vertices.size());
        for (size_t i = 0; i < stl->vertices.size(); i++) {
            const VERTEX& v = stl->vertices[i];
            float p[3];
            XformPoint(m, v.x, v.y, v.z, p);
            WidenExtents(&e, p[0], p[1], p[2]);
            if (figures) moved[i] = VERTEX{p[0], p[1], p[2]};
        }
        if (figures) STLAreaVolume(stl, moved.data(), &stl->area, &stl->volume);
        return;
    }
    SLC_OBJ* slc = reinterpret_cast<SLC_OBJ*>(obj);
    const size_t n = slc->entries.size();
    for (size_t k = 0; k < n; k++) {
        const SLC_ENTRY& en = slc->entries[k];
        const float z = en.z, zz = LayerZ(m, z);
        if (zz < e.zmin) e.zmin = zz;
        if (zz > e.zmax) e.zmax = zz;
        if (k + 1 == n) break;
        for (size_t i = 0; i + 1 < en.vertices.size(); i += 2) {
            const float x = en.vertices[i], y = en.vertices[i + 1];
            const float px = m[0][0] * x + m[1][0] * y + m[2][0] * z + m[3][0];
            const float py = m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1];
            if (px < e.xmin) e.xmin = px;
            if (px > e.xmax) e.xmax = px;
            if (py < e.ymin) e.ymin = py;
            if (py > e.ymax) e.ymax = py;
        }
    }
}

void ApplyMatrixToExtents(VIEW_DATA* vd, int id) {
    if (vd->current) {
        ObjectExtents(vd, vd->current, id);
    } else {
        for (int i = 0; i < vd->objectCount; i++) ObjectExtents(vd, vd->objects[i], id);
    }
    Extent_Vdata(vd);
}

// [SECTION] Apply and save
std::string ObjectFilePath(const OBJ_HEADER* obj) {
    std::string name, dir;
    if (obj->kind == OBJ_STL) {
        const STL_OBJ* s = reinterpret_cast<const STL_OBJ*>(obj);
        name = s->path, dir = s->directory;
    } else if (obj->kind == OBJ_SLC) {
        const SLC_OBJ* s = reinterpret_cast<const SLC_OBJ*>(obj);
        name = s->path, dir = s->directory;
    }
    // The name field is cut to 35 characters; the full name is what was loaded.
    if (name.empty()) name = obj->name;
    if (!name.empty() && name[0] != '/' && !dir.empty()) name = dir + "/" + name;
    return name;
}

static int WriteObject(VIEW_DATA* vd, OBJ_HEADER* obj, WINDOW* progressParent) {
    const std::string path = ObjectFilePath(obj);
    if (obj->kind == OBJ_STL) {
        STL_OBJ* s = reinterpret_cast<STL_OBJ*>(obj);
        return WriteBinarySTL(path.c_str(), s->header, s->vertices.data(), s->vertexCount(), progressParent);
    }
    float id[4][4];
    MatIdentity(id);  // the geometry is baked already
    (void)vd;
    return SaveSLCObj(path.c_str(), reinterpret_cast<SLC_OBJ*>(obj), progressParent, id);
}

int BakeViewObjects(VIEW_DATA* vd, int write, WINDOW* progressParent, std::vector<OBJ_HEADER*>* notSaved) {
    if (vd->objectCount == 0) return BAKE_DONE;
    // An SLC object that cannot take its rotation stops the whole step before anything
    // is baked: objects baked with the scene transform while the scene record keeps it
    // would be drawn moved twice.
    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* obj = vd->objects[i];
        if (obj->kind == OBJ_SLC && ObjectPending(vd, obj) && SLCRotationRefused(vd, obj)) return BAKE_SLC_ROTATED;
    }
    std::vector<OBJ_HEADER*> done;
    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* obj = vd->objects[i];
        if ((obj->kind != OBJ_STL && obj->kind != OBJ_SLC) || !ObjectPending(vd, obj)) continue;
        float m[4][4];
        ObjectMatrix(vd, obj, m);
        if (obj->kind == OBJ_STL) {
            STL_OBJ* s = reinterpret_cast<STL_OBJ*>(obj);
            ApplyMatrix(s, s->vertices.data(), m);
        } else {
            ApplyMatrixToSLC(reinterpret_cast<SLC_OBJ*>(obj), m);
        }
        ResetTransformKeepCentre(&obj->transform);
        done.push_back(obj);
    }
    ResetTransformKeepCentre(&vd->sceneTransform);
    for (OBJ_HEADER* obj : done) {
        if (write) {
            if (WriteObject(vd, obj, progressParent) == 0) obj->flags &= ~OBJF_MODIFIED;
            else if (notSaved) notSaved->push_back(obj);
        }
        obj->initialExtents = obj->extents;
    }
    DocUpdateLayerBounds(vd);
    return BAKE_DONE;
}

int SaveViewObjects(WINDOW* view, int write) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd || vd->objectCount == 0) return 0;
    std::vector<OBJ_HEADER*> notSaved;
    const int r = BakeViewObjects(vd, write, view, &notSaved);
    if (r == BAKE_SLC_ROTATED) DoMessageDlg(50, 50, view, SLC_ROTATION_MESSAGE, "Continue", nullptr, nullptr, nullptr);
    if (!notSaved.empty()) {
        // The writer has said why; this says what it means for the objects.
        std::string msg = "Not saved, still modified:";
        for (OBJ_HEADER* o : notSaved) msg += std::string(" ") + o->name;
        DoMessageDlg(50, 50, view, msg.c_str(), "Continue", nullptr, nullptr, nullptr);
    }
    if (vd->dialogs[VDLG_OBJECT_TRANSFORM]) UpdateOrientDlgParameters(vd->dialogs[VDLG_OBJECT_TRANSFORM]);
    RefreshViewDialogs(view);
    RedrawDialogView(view);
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
    int centre;              // 1 while the pivot follows the centre of the extents
    int allAxes;             // 1 while the three scale factors are kept equal
    WINDOW* mirror[4];       // the "Mirror:" label and the three boxes
    TRANSFORM* edited;       // the current object's record, or the view's sceneTransform
};

static int EF_OrientObj(int event, WINDOW* win, void* data);
static int CB_OrientWidget(int id, WINDOW* w, void* record);

static ORIENT_DLG_DATA* OrientOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_OrientObj ? static_cast<ORIENT_DLG_DATA*>(dialog->userData) : nullptr;
}

int OrientPivotAtCentre(VIEW_DATA* vd) {
    ORIENT_DLG_DATA* od = vd ? OrientOf(vd->dialogs[VDLG_OBJECT_TRANSFORM]) : nullptr;
    return od && od->centre ? 1 : 0;
}

TRANSFORM* OrientEditedTransform(WINDOW* dialog) {
    ORIENT_DLG_DATA* od = OrientOf(dialog);
    return od ? od->edited : nullptr;
}

static bool SolidFirst(const VIEW_DATA* vd) {
    return vd->objectCount > 0 && (vd->objects[0]->kind == OBJ_STL || vd->objects[0]->kind == OBJ_SLC);
}

static TRANSFORM* EditedOf(VIEW_DATA* vd) { return vd->current ? &vd->current->transform : &vd->sceneTransform; }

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

void UpdateOrientDlgParameters(WINDOW* dialog) {
    ORIENT_DLG_DATA* od = OrientOf(dialog);
    VIEW_DATA* vd = od ? DialogViewData(od->view) : nullptr;
    if (!vd) return;
    od->edited = EditedOf(vd);
    TRANSFORM* t = od->edited;
    BindSliders(od, vd, t);
    for (int i = 0; i < 3; i++) {
        ShowFloat(od->scale[i], t->scale[i]);
        ShowFloat(od->origin[i], t->centre[i]);
        SetBox(od->mirror[1 + i], t->scale[i] < 0.0f);
    }
    TD_SetText(od->name, vd->current ? vd->current->name : "All");
    TK_Redraw(dialog);
}

// Step 3 of a change: the pivot follows the extents while the centre box is set.
static void FollowCentre(ORIENT_DLG_DATA* od, VIEW_DATA* vd) {
    TRANSFORM* t = od->edited;
    float shown[3];
    if (!od->centre) {
        for (int i = 0; i < 3; i++) t->centre[i] = shown[i] = 0.0f;
    } else if (!vd->current) {
        const EXTENTS& b = vd->bounds;
        shown[0] = t->centre[0] = (b.xmin + b.xmax) / 2;
        shown[1] = t->centre[1] = (b.ymin + b.ymax) / 2;
        shown[2] = t->centre[2] = (b.zmin + b.zmax) / 2;
    } else {
        // The record pivots about its untransformed geometry; the fields show where
        // that centre is now.
        const EXTENTS& i0 = vd->current->initialExtents;
        const EXTENTS& e = vd->current->extents;
        t->centre[0] = (i0.xmin + i0.xmax) / 2, t->centre[1] = (i0.ymin + i0.ymax) / 2;
        t->centre[2] = (i0.zmin + i0.zmax) / 2;
        shown[0] = (e.xmin + e.xmax) / 2, shown[1] = (e.ymin + e.ymax) / 2, shown[2] = (e.zmin + e.zmax) / 2;
    }
    for (int i = 0; i < 3; i++) ShowFloat(od->origin[i], shown[i]);
}

static void ResetDialog(ORIENT_DLG_DATA* od) {
    TRANSFORM* t = od->edited;
    for (int i = 0; i < 3; i++) {
        t->translation[i] = 0.0f;
        t->rotation[i] = 0.0f;
        SetSliderValue(od->translate[i], 0.0f);
        SetSliderValue(od->rotate[i], 0.0f);
        t->scale[i] = IsCheckboxSet(od->mirror[1 + i]) ? -1.0f : 1.0f;
        ShowFloat(od->scale[i], 1.0f);
    }
    od->allAxes = 0;
    SetBox(od->allAxesBox, false);
    AdjustTransformationOrder(t, XOP_CLEAR);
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

int CB_OrientObj(int id, WINDOW* dialog, const char* text) {
    ORIENT_DLG_DATA* od = OrientOf(dialog);
    VIEW_DATA* vd = od ? DialogViewData(od->view) : nullptr;
    if (!vd) return 0;
    // The selection changed without a refresh: bind to the present one first, so the
    // sliders never write into a record that has gone.
    if (od->edited != EditedOf(vd)) UpdateOrientDlgParameters(dialog);
    TRANSFORM* t = od->edited;
    const bool valid = SolidFirst(vd);
    bool redraw = false;
    if (!valid) {
        od->centre = 0;
        SetBox(od->centreBox, false);
        SetBox(od->allAxesBox, false);
        for (int i = 1; i < 4; i++) SetBox(od->mirror[i], false);
        for (int i = 0; i < 3; i++) t->centre[i] = 0.0f, ShowFloat(od->origin[i], 0.0f);
        id = OXF_RESET;
    }
    switch (id) {
    case OXF_TRANSLATE_X:
    case OXF_TRANSLATE_Y:
    case OXF_TRANSLATE_Z: {
        const int i = id - OXF_TRANSLATE_X;
        AdjustTransformationOrder(t, XOP_TRANSLATE_X + i);
        Focus(od->translate[(i + 1) % 3]);
        redraw = true;
        break;
    }
    case OXF_ROTATE_X:
    case OXF_ROTATE_Y:
    case OXF_ROTATE_Z: {
        const int i = id - OXF_ROTATE_X;
        AdjustTransformationOrder(t, XOP_ROTATE_X + i);
        Focus(od->rotate[(i + 1) % 3]);
        redraw = true;
        break;
    }
    case OXF_MIRROR_YZ:
    case OXF_MIRROR_XZ:
    case OXF_MIRROR_XY:
        t->scale[id - OXF_MIRROR_YZ] = -t->scale[id - OXF_MIRROR_YZ];
        // The box shows the sign (a click has toggled it already; a call has not).
        SetBox(od->mirror[1 + id - OXF_MIRROR_YZ], t->scale[id - OXF_MIRROR_YZ] < 0.0f);
        // A mirror turns the faces inside out; swapping two corners turns them back.
        CheckForSTLs(vd);
        break;
    case OXF_ORIGIN_X:
    case OXF_ORIGIN_Y:
    case OXF_ORIGIN_Z: {
        const int i = id - OXF_ORIGIN_X;
        t->centre[i] = ParseFloat(text, t->centre[i]);
        od->centre = 0;
        SetBox(od->centreBox, false);
        Focus(od->origin[(i + 1) % 3]);
        break;
    }
    case OXF_CENTRE:
        od->centre = !od->centre;
        SetBox(od->centreBox, od->centre != 0);
        redraw = true;
        break;
    case OXF_SCALE_X:
    case OXF_SCALE_Y:
    case OXF_SCALE_Z: {
        const int i = id - OXF_SCALE_X;
        AdjustTransformationOrder(t, XOP_SCALE_X + i);
        t->scale[i] = ParseFloat(text, t->scale[i]);
        ShowFloat(od->scale[i], t->scale[i]);
        if (od->allAxes) {
            for (int k = 0; k < 3; k++) t->scale[k] = t->scale[i], ShowFloat(od->scale[k], t->scale[i]);
            redraw = true;
        } else {
            Focus(od->scale[(i + 1) % 3]);
        }
        break;
    }
    case OXF_ALL_AXES:
        od->allAxes = !od->allAxes;
        SetBox(od->allAxesBox, od->allAxes != 0);
        if (od->allAxes)
            for (int k = 1; k < 3; k++) t->scale[k] = t->scale[0], ShowFloat(od->scale[k], t->scale[0]);
        break;
    case OXF_INCH_TO_MM:
    case OXF_MM_TO_INCH: {
        const float f = id == OXF_INCH_TO_MM ? MM_PER_INCH : INCH_PER_MM;
        for (int k = 0; k < 3; k++) t->scale[k] = f, ShowFloat(od->scale[k], f);
        break;
    }
    case OXF_RESET:
        ResetDialog(od);
        redraw = true;
        break;
    case OXF_REFRESH: redraw = true; break;
    case OXF_APPLY: SaveViewObjects(od->view, 0); break;
    default: break;
    }
    // The dialog may have been re-bound by Apply; t stays the record it edits.
    if (od->centre || id == OXF_CENTRE) FollowCentre(od, vd);
    if (valid) ApplyMatrixToExtents(vd, id);
    RefreshViewDialogs(od->view);
    if (redraw) RedrawDialogView(od->view);
    TK_Redraw(od->dialog);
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
        // What was not applied is dropped with the dialog.
        if (VIEW_DATA* vd = DialogViewData(od->view)) {
            ClearTransform(EditedOf(vd), 0);
            od->centre = 0;
            ApplyMatrixToExtents(vd, 0);
            RefreshViewDialogs(od->view);
            RedrawDialogView(od->view);
        }
    }
    return DialogEvent(event, win, od ? od->view : nullptr, VDLG_OBJECT_TRANSFORM, 0);
}

// Layout in the design space, y below the title bar.
static const int OD_W = 510, OD_H = 530, OD_BORDER = 3, OD_ROW_H = 22;

WINDOW* MakeOrientDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    if (vd->objectCount > 0 && !SolidFirst(vd)) return nullptr;
    ORIENT_DLG_DATA* od = static_cast<ORIENT_DLG_DATA*>(NewDialogRecord(sizeof(ORIENT_DLG_DATA)));
    if (!od) return nullptr;
    od->view = view;
    od->edited = EditedOf(vd);
    TRANSFORM* t = od->edited;
    for (int i = 0; i < 3; i++) t->centre[i] = 0.0f, t->scale[i] = 1.0f;

    WINDOW* dlg = BeginDesignDialog(x, y, OD_W, OD_H, WF_CLOSEBOX, " Object Transformation", OD_BORDER,
                                    EF_OrientObj, od);
    if (!dlg) return nullptr;
    od->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    const int innerW = OD_W - 2 * OD_BORDER;
    auto label = [&](int lx, int ly, int lw, const char* s) {
        return MakeTextDsp(dlg, lx, ly, lw, OD_ROW_H, s, 0, font, color, 0);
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
        return MakeCheckbox(dlg, bx, by, bw, OD_ROW_H, TGL_BEVEL, s, code, od, CB_OrientWidget);
    };
    auto button = [&](int bx, int by, int bw, const char* s, int code) {
        return MakeButton(dlg, bx, by, bw, 28, BTN_ROUNDBORDER, s, short(code), od, CB_OrientWidget);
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
    od->centreBox = box(318, 254, 180, "Center of Ext.", OXF_CENTRE);
    parts.push_back(od->centreBox);

    parts.push_back(label(6, 318, 120, "Scale:"));
    for (int i = 0; i < 3; i++) {
        parts.push_back(label(6 + 126 * i, 344, 24, axisLabels[i]));
        od->scale[i] = field(30 + 126 * i, 344, 96, &t->scale[i], OXF_SCALE_X + i, 0.001f, 100.0f);
        parts.push_back(od->scale[i]);
    }
    od->allAxesBox = box(318, 316, 180, "All axes", OXF_ALL_AXES);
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

    // The renderer asks the dialog where an object pivots.
    RENDER_HOOKS h = *GetRenderHooks();
    h.pivotAtCentre = OrientPivotAtCentre;
    SetRenderHooks(&h);
    for (int i = 1; i < 4; i++) SetBox(od->mirror[i], t->scale[i - 1] < 0.0f);
    Focus(od->translate[0]);
    return dlg;
}
