// xform.cpp - object transformation: matrices, edits of the pending transform,
// baking, extents, apply and save.
#include "document/xform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/copy.h"
#include "formats/meshio.h"
#include "formats/slc.h"
#include "formats/sliced.h"
#include "formats/stl.h"
#include "formats/stlobj.h"

const char* const SLC_ROTATION_MESSAGE = "Cannot save SLC object.  Rotate X,Y must be zero";

// [SECTION] Derived data
// Data kept beside an object in higher layers (outline edges, layer points) is built
// from its geometry: it goes before the geometry changes, through the hook that
// Free...Obj runs, and is rebuilt from the new geometry when next needed.
void ForgetDerivedData(OBJ_HEADER* obj) { RunObjectFreeHook(obj); }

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

void ObjectMatrix(const DOCUMENT* doc, const OBJ_HEADER* obj, float m[4][4]) {
    MatIdentity(m);
    MulTransform(m, &doc->sceneTransform, doc->pivotAtCentre);
    MulTransform(m, &obj->transform, doc->pivotAtCentre);
}

bool TransformMoves(const TRANSFORM* t) {
    for (int i = 0; i < 3; i++)
        if (t->translation[i] != 0.0f || t->rotation[i] != 0.0f || t->scale[i] != 1.0f) return true;
    return false;
}

bool ObjectPending(const DOCUMENT* doc, const OBJ_HEADER* obj) {
    return (obj->flags & OBJF_MODIFIED) || TransformMoves(&obj->transform) || TransformMoves(&doc->sceneTransform);
}

bool SLCRotationRefused(const DOCUMENT* doc, const OBJ_HEADER* obj) {
    // Truncated toward zero: half a degree is let through.
    for (const TRANSFORM* t : {&doc->sceneTransform, &obj->transform})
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
    if (vertices == obj->vertices.data()) ForgetDerivedData(&obj->head);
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
    ForgetDerivedData(&obj->head);
    const size_t tris = obj->vertices.size() / 3;
    for (size_t t = 0; t < tris; t++) std::swap(obj->vertices[3 * t], obj->vertices[3 * t + 1]);
    if (obj->vertexNormals.size() == obj->vertices.size())
        for (size_t t = 0; t < tris; t++) std::swap(obj->vertexNormals[3 * t], obj->vertexNormals[3 * t + 1]);
}

void CheckForSTLs(DOCUMENT* doc) {
    if (doc->current) {
        if (doc->current->kind == OBJ_STL) ReverseTriangles(AsSTL(doc->current));
        return;
    }
    for (int i = 0; i < doc->objectCount; i++)
        if (doc->objects[i]->kind == OBJ_STL) ReverseTriangles(AsSTL(doc->objects[i]));
}

// [SECTION] Extents
void Extent_Vdata(DOCUMENT* doc) {
    if (doc->objectCount == 0) {
        DocUpdateBounds(doc);  // all zeros
        return;
    }
    ResetExtents(&doc->bounds);
    for (int i = 0; i < doc->objectCount; i++) {
        const EXTENTS& e = doc->objects[i]->extents;
        WidenExtents(&doc->bounds, e.xmin, e.ymin, e.zmin);
        WidenExtents(&doc->bounds, e.xmax, e.ymax, e.zmax);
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

// The extents of obj's geometry taken through m; with figures the STL area and volume
// of the moved geometry too.
static void ExtentsThrough(OBJ_HEADER* obj, const float m[4][4], EXTENTS* out, bool figures) {
    EXTENTS& e = *out;
    ResetExtents(&e);
    if (obj->kind == OBJ_STL) {
        STL_OBJ* stl = AsSTL(obj);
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
    SLC_OBJ* slc = AsSLC(obj);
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

void GeometryExtents(OBJ_HEADER* obj, EXTENTS* out) {
    float m[4][4];
    MatIdentity(m);
    ExtentsThrough(obj, m, out, false);
}

void ObjectCurrentExtents(DOCUMENT* doc, OBJ_HEADER* obj, int figures) {
    if (obj->kind != OBJ_STL && obj->kind != OBJ_SLC) return;
    float m[4][4];
    ObjectMatrix(doc, obj, m);
    ExtentsThrough(obj, m, &obj->extents, figures == XF_FIGURES);
}

void ApplyMatrixToExtents(DOCUMENT* doc, int figures) {
    if (doc->current) {
        ObjectCurrentExtents(doc, doc->current, figures);
    } else {
        for (int i = 0; i < doc->objectCount; i++) ObjectCurrentExtents(doc, doc->objects[i], figures);
    }
    Extent_Vdata(doc);
}

// [SECTION] Apply and save
std::string ObjectFilePath(const OBJ_HEADER* obj) {
    std::string name, dir;
    if (obj->kind == OBJ_STL) {
        const STL_OBJ* s = AsSTL(obj);
        name = s->path, dir = s->directory;
    } else if (obj->kind == OBJ_SLC) {
        const SLC_OBJ* s = AsSLC(obj);
        name = s->path, dir = s->directory;
    }
    // The name field is cut to 35 characters; the full name is what was loaded.
    if (name.empty()) name = obj->name;
    if (!name.empty() && name[0] != '/' && !dir.empty()) name = dir + "/" + name;
    return name;
}

// An STL object read from a 3MF, OBJ or PLY file is saved as binary STL under a name of
// its own (copy.h): the file it came from is never written over, an STL file beside it
// is not either, and the several objects of one 3MF do not all land in one file. The
// object keeps the new name, so that the report of what was written names it and a
// later Save goes to the same file.
static int WriteObject(DOCUMENT* doc, OBJ_HEADER* obj) {
    WINDOW* progressParent = static_cast<WINDOW*>(doc->progressParent);
    if (obj->kind == OBJ_STL && MeshFormatOfName(ObjectFilePath(obj).c_str()) != MESH_NONE &&
        !OwnNameWithExtension(doc, obj, ".stl")) {
        EMF_REPORT(ERR_STL_OPENWRITE, (ObjectFilePath(obj) + ": no free .stl name beside it").c_str());
        return 1;
    }
    const std::string path = ObjectFilePath(obj);
    if (obj->kind == OBJ_STL) {
        STL_OBJ* s = AsSTL(obj);
        return WriteBinarySTL(path.c_str(), s->header, s->vertices.data(), s->vertexCount(), progressParent);
    }
    float id[4][4];
    MatIdentity(id);  // the geometry is baked already
    return SaveSLCObj(path.c_str(), AsSLC(obj), progressParent, id);
}

int BakeViewObjects(DOCUMENT* doc, int write, std::vector<OBJ_HEADER*>* notSaved) {
    if (doc->objectCount == 0) return BAKE_DONE;
    // An SLC object that cannot take its rotation stops the whole step before anything
    // is baked: objects baked with the scene transform while the scene record keeps it
    // would be drawn moved twice.
    for (int i = 0; i < doc->objectCount; i++) {
        OBJ_HEADER* obj = doc->objects[i];
        if (obj->kind == OBJ_SLC && ObjectPending(doc, obj) && SLCRotationRefused(doc, obj)) return BAKE_SLC_ROTATED;
    }
    std::vector<OBJ_HEADER*> done;
    for (int i = 0; i < doc->objectCount; i++) {
        OBJ_HEADER* obj = doc->objects[i];
        if ((obj->kind != OBJ_STL && obj->kind != OBJ_SLC) || !ObjectPending(doc, obj)) continue;
        float m[4][4];
        ObjectMatrix(doc, obj, m);
        if (obj->kind == OBJ_STL) {
            STL_OBJ* s = AsSTL(obj);
            ApplyMatrix(s, s->vertices.data(), m);
        } else {
            ApplyMatrixToSLC(AsSLC(obj), m);
        }
        ResetTransformKeepCentre(&obj->transform);
        done.push_back(obj);
    }
    const bool sceneMoved = TransformMoves(&doc->sceneTransform);
    ResetTransformKeepCentre(&doc->sceneTransform);
    size_t written = 0;
    for (OBJ_HEADER* obj : done) {
        if (write) {
            if (WriteObject(doc, obj) == 0) obj->flags &= ~OBJF_MODIFIED, written++;
            else if (notSaved) notSaved->push_back(obj);
        }
        obj->initialExtents = obj->extents;
    }
    DocUpdateLayerBounds(doc);
    if (!done.empty() || sceneMoved)
        DocChanged(doc, DOC_CHANGED_GEOMETRY | DOC_CHANGED_TRANSFORM | (written ? uint32_t(DOC_CHANGED_SAVED) : 0u));
    return BAKE_DONE;
}


// [SECTION] Editing the pending transform
TRANSFORM* DocEditedTransform(DOCUMENT* doc) { return doc->current ? &doc->current->transform : &doc->sceneTransform; }

int DocTransformable(const DOCUMENT* doc) {
    return doc->objectCount > 0 && (doc->objects[0]->kind == OBJ_STL || doc->objects[0]->kind == OBJ_SLC);
}

// While the pivot follows the extents its centre is taken again after every edit, from
// the geometry the record acts on before it moves anything: for an object its
// untransformed geometry, for the scene the objects as their own records place them
// (the bounds already show the scene's pending move, and a pivot taken from them would
// make the next rotation jump by that move).
static void FollowCentre(DOCUMENT* doc) {
    TRANSFORM* t = DocEditedTransform(doc);
    if (!doc->pivotAtCentre) return;
    EXTENTS e = doc->current ? doc->current->initialExtents : doc->bounds;
    if (!doc->current && DocTransformable(doc)) {
        ResetExtents(&e);
        for (int i = 0; i < doc->objectCount; i++) {
            OBJ_HEADER* obj = doc->objects[i];
            if (obj->kind != OBJ_STL && obj->kind != OBJ_SLC) continue;
            float m[4][4];
            MatIdentity(m);
            MulTransform(m, &obj->transform, doc->pivotAtCentre);
            EXTENTS one;
            ExtentsThrough(obj, m, &one, false);
            WidenExtents(&e, one.xmin, one.ymin, one.zmin);
            WidenExtents(&e, one.xmax, one.ymax, one.zmax);
        }
    }
    t->centre[0] = (e.xmin + e.xmax) / 2;
    t->centre[1] = (e.ymin + e.ymax) / 2;
    t->centre[2] = (e.zmin + e.zmax) / 2;
}

// An STL object's triangles are kept turned the way its pending matrix needs: reversed
// while the matrix mirrors (an odd count of negative scale factors in its record and
// the scene's), so that the baked or saved part faces outward. Every edit that can
// change a sign takes the states before it and turns back the objects whose state
// changed, so that no way of dropping or changing a mirror leaves them inside out.
static bool Mirrors(const DOCUMENT* doc, const OBJ_HEADER* obj) {
    bool odd = false;
    for (const TRANSFORM* t : {&doc->sceneTransform, &obj->transform})
        for (float f : t->scale) odd ^= f < 0.0f;
    return odd;
}

static std::vector<bool> MirrorStates(const DOCUMENT* doc) {
    std::vector<bool> states;
    for (int i = 0; i < doc->objectCount; i++) states.push_back(Mirrors(doc, doc->objects[i]));
    return states;
}

static void FollowMirrors(DOCUMENT* doc, const std::vector<bool>& before) {
    for (int i = 0; i < doc->objectCount && size_t(i) < before.size(); i++) {
        OBJ_HEADER* obj = doc->objects[i];
        if (obj->kind == OBJ_STL && Mirrors(doc, obj) != before[size_t(i)])
            ReverseTriangles(AsSTL(obj));
    }
}

// The common end of an edit: pivot, extents (and with a scale the figures), signal.
static void Edited(DOCUMENT* doc, int figures) {
    FollowCentre(doc);
    if (DocTransformable(doc)) ApplyMatrixToExtents(doc, figures);
    DocChanged(doc, DOC_CHANGED_TRANSFORM);
}

void DocSetTransformValue(DOCUMENT* doc, int what, int axis, float value) {
    if (axis < 0 || axis > 2) return;
    TRANSFORM* t = DocEditedTransform(doc);
    const std::vector<bool> mirrored = MirrorStates(doc);
    switch (what) {
    case XF_TRANSLATE: t->translation[axis] = value, AdjustTransformationOrder(t, XOP_TRANSLATE_X + axis); break;
    case XF_ROTATE: t->rotation[axis] = value, AdjustTransformationOrder(t, XOP_ROTATE_X + axis); break;
    case XF_SCALE: t->scale[axis] = value, AdjustTransformationOrder(t, XOP_SCALE_X + axis); break;
    default: return;
    }
    FollowMirrors(doc, mirrored);
    Edited(doc, what == XF_SCALE ? XF_FIGURES : XF_EXTENTS);
}

void DocSetScaleAll(DOCUMENT* doc, float value) {
    TRANSFORM* t = DocEditedTransform(doc);
    const std::vector<bool> mirrored = MirrorStates(doc);
    for (int k = 0; k < 3; k++) t->scale[k] = value;
    FollowMirrors(doc, mirrored);
    Edited(doc, XF_FIGURES);
}

void DocMirror(DOCUMENT* doc, int axis) {
    if (axis < 0 || axis > 2) return;
    TRANSFORM* t = DocEditedTransform(doc);
    const std::vector<bool> mirrored = MirrorStates(doc);
    t->scale[axis] = -t->scale[axis];
    // A mirror turns the faces inside out; swapping two corners turns them back.
    FollowMirrors(doc, mirrored);
    Edited(doc, XF_EXTENTS);
}

void DocSetPivot(DOCUMENT* doc, int axis, float value) {
    if (axis < 0 || axis > 2) return;
    doc->pivotAtCentre = 0;
    DocEditedTransform(doc)->centre[axis] = value;
    Edited(doc, XF_EXTENTS);
}

void DocSetPivotAtCentre(DOCUMENT* doc, int on) {
    doc->pivotAtCentre = on ? 1 : 0;
    TRANSFORM* t = DocEditedTransform(doc);
    if (!on)
        for (float& c : t->centre) c = 0.0f;
    Edited(doc, XF_EXTENTS);
}

void DocResetTransform(DOCUMENT* doc) {
    TRANSFORM* t = DocEditedTransform(doc);
    for (int i = 0; i < 3; i++) {
        t->translation[i] = 0.0f;
        t->rotation[i] = 0.0f;
        t->scale[i] = t->scale[i] < 0.0f ? -1.0f : 1.0f;  // a mirror stays
    }
    AdjustTransformationOrder(t, XOP_CLEAR);
    Edited(doc, XF_FIGURES);
}

void DocDropTransform(DOCUMENT* doc) {
    const std::vector<bool> mirrored = MirrorStates(doc);
    ClearTransform(DocEditedTransform(doc), 0);
    FollowMirrors(doc, mirrored);
    ApplyMatrixToExtents(doc, XF_EXTENTS);
    DocChanged(doc, DOC_CHANGED_TRANSFORM);
}

void DocPivotShown(const DOCUMENT* doc, float shown[3]) {
    const TRANSFORM* t = doc->current ? &doc->current->transform : &doc->sceneTransform;
    if (!doc->pivotAtCentre) {
        for (int i = 0; i < 3; i++) shown[i] = t->centre[i];
        return;
    }
    const EXTENTS& e = doc->current ? doc->current->extents : doc->bounds;
    shown[0] = (e.xmin + e.xmax) / 2, shown[1] = (e.ymin + e.ymax) / 2, shown[2] = (e.zmin + e.zmax) / 2;
}
