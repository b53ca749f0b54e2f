// scene.cpp - creation and release of objects and of the scene record, transforms,
// bounds, colours and the configuration record.
#include "formats/scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/smallbuf.h"

VIEW_CONFIG viewConfig;

// [SECTION] Transforms and extents
void ClearTransform(TRANSFORM* t, int keepCentre) {
    for (int i = 0; i < 3; i++) {
        t->rotation[i] = 0.0f;
        t->scale[i] = 1.0f;
        t->translation[i] = 0.0f;
        if (!keepCentre) t->centre[i] = 0.0f;
    }
    for (int i = 0; i < 9; i++) t->order[i] = -1;
}

void AdjustTransformationOrder(TRANSFORM* t, int id) {
    if (id == 99) {
        for (int i = 0; i < 9; i++) t->order[i] = -1;
        return;
    }
    int at = -1;
    for (int i = 0; i < 9 && t->order[i] != -1; i++)
        if (t->order[i] == id) at = i;
    if (at < 0) {
        for (int i = 0; i < 9; i++)
            if (t->order[i] == -1) {
                t->order[i] = id;
                return;
            }
        fprintf(stderr, "ATO error - id not found.\n");
        return;
    }
    int i = at;
    while (i + 1 < 9 && t->order[i + 1] != -1) {
        t->order[i] = t->order[i + 1];
        i++;
    }
    t->order[i] = id;
}

void ResetExtents(EXTENTS* e) {
    e->xmin = e->ymin = e->zmin = 1.0e25f;
    e->xmax = e->ymax = e->zmax = -1.0e25f;
}

// [SECTION] Objects
template <typename T>
static T* NewRecord() {
    void* m = SMBUF_Allocate(int(sizeof(T)));
    if (!m) return nullptr;
    return new (m) T{};
}
template <typename T>
static void ReleaseRecord(T* r) {
    r->~T();
    SMBUF_Free(r);
}

STL_OBJ* NewSTLObj() {
    STL_OBJ* o = NewRecord<STL_OBJ>();
    if (!o) return nullptr;
    o->head.kind = OBJ_STL;
    o->head.refCount = 1;
    ClearTransform(&o->head.transform, 0);
    return o;
}

void FreeSTLObj(STL_OBJ* obj) {
    if (!obj || --obj->head.refCount > 0) return;
    for (drain* d = obj->drains; d;) {
        drain* next = d->next;
        free(d);
        d = next;
    }
    ReleaseRecord(obj);
}

void FreeObject(OBJ_HEADER* obj) {
    if (!obj) return;
    switch (obj->kind) {
    case OBJ_STL: FreeSTLObj(reinterpret_cast<STL_OBJ*>(obj)); break;
    case OBJ_SLC: FreeSLCObj(reinterpret_cast<SLC_OBJ*>(obj)); break;
    case OBJ_SLI: FreeSLIObj(reinterpret_cast<SLI_OBJ*>(obj)); break;
    case OBJ_VEC: FreeVECObj(reinterpret_cast<VEC_OBJ*>(obj)); break;
    case OBJ_BFF: FreeBFFObj(reinterpret_cast<BFF_OBJ*>(obj)); break;
    default: break;
    }
}

void SetObjectName(OBJ_HEADER* obj, const char* name) {
    snprintf(obj->name, sizeof obj->name, "%s", name ? name : "");
}

void HiliteObject(OBJ_HEADER* obj) {
    if (obj) obj->flags |= OBJF_HILITE;
}
void UnhiliteObject(OBJ_HEADER* obj) {
    if (obj) obj->flags &= ~uint32_t(OBJF_HILITE);
}

// [SECTION] Configuration
const char* MachineName(int code) {
    switch (code) {
    case MACHINE_KA: return "KA";
    case MACHINE_KB: return "KB";
    case MACHINE_KC: return "KC";
    case MACHINE_KD: return "KD";
    case MACHINE_KE: return "KE";
    default: return nullptr;
    }
}

int MachineCode(const char* name) {
    for (int c = MACHINE_KA; c <= MACHINE_KE; c++)
        if (name && strcmp(MachineName(c), name) == 0) return c;
    return 0;
}

float* MachineVat(VIEW_CONFIG* cfg, int code) {
    switch (code) {
    case MACHINE_KA: return cfg->vatKA;
    case MACHINE_KB: return cfg->vatKB;
    case MACHINE_KC: return cfg->vatKC;
    case MACHINE_KD: return cfg->vatKD;
    case MACHINE_KE: return cfg->vatKE;
    default: return nullptr;
    }
}

void SetViewConfig(int machine, int units) {
    viewConfig.machineType = int16_t(machine);
    viewConfig.units = int16_t(units);
    snprintf(viewConfig.unitsText, sizeof viewConfig.unitsText, "%s", units == UNITS_IN ? "in" : "mm");
    float factor = units == UNITS_IN ? 1.0f : 25.4f;
    const float* vat = MachineVat(&viewConfig, machine);
    float sx = 10.0f, sy = 10.0f, sz = 10.0f;
    if (vat) {
        sx = vat[1] - vat[0];
        sy = vat[3] - vat[2];
        sz = vat[5] - vat[4];
    }
    const char* u = units == UNITS_IN ? "in" : "mm";
    snprintf(viewConfig.vatXText, 80, "X: %11.4f %s", double(sx * factor), u);
    snprintf(viewConfig.vatYText, 80, "Y: %11.4f %s", double(sy * factor), u);
    snprintf(viewConfig.vatZText, 80, "Z: %11.4f %s", double(sz * factor), u);
}

// [SECTION] The scene record
static void BuildRotationMatrix(VIEW_DATA* vd) {
    const float* q = vd->rotationQuat;
    float(*m)[4] = vd->rotationMatrix;
    m[0][0] = 1.0f - 2.0f * (q[1] * q[1] + q[2] * q[2]);
    m[0][1] = 2.0f * (q[0] * q[1] - q[2] * q[3]);
    m[0][2] = 2.0f * (q[2] * q[0] + q[1] * q[3]);
    m[0][3] = 0.0f;
    m[1][0] = 2.0f * (q[0] * q[1] + q[2] * q[3]);
    m[1][1] = 1.0f - 2.0f * (q[2] * q[2] + q[0] * q[0]);
    m[1][2] = 2.0f * (q[1] * q[2] - q[0] * q[3]);
    m[1][3] = 0.0f;
    m[2][0] = 2.0f * (q[2] * q[0] - q[1] * q[3]);
    m[2][1] = 2.0f * (q[1] * q[2] + q[0] * q[3]);
    m[2][2] = 1.0f - 2.0f * (q[1] * q[1] + q[0] * q[0]);
    m[2][3] = 0.0f;
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

void SetLightNormal(VIEW_DATA* vd, float x, float y, float z) {
    vd->lightPosition[0] = x;
    vd->lightPosition[1] = y;
    vd->lightPosition[2] = z;
    float len = std::sqrt(x * x + y * y + z * z);
    if (len <= 0.0f) len = 1.0f;
    vd->lightNormal[0] = x / len;
    vd->lightNormal[1] = y / len;
    vd->lightNormal[2] = z / len;
}

VIEW_DATA* AllocViewData() {
    VIEW_DATA* vd = NewRecord<VIEW_DATA>();
    if (!vd) return nullptr;
    vd->objects = static_cast<OBJ_HEADER**>(calloc(VIEW_MAX_OBJECTS, sizeof(OBJ_HEADER*)));
    if (!vd->objects) {
        ReleaseRecord(vd);
        return nullptr;
    }
    snprintf(vd->name, sizeof vd->name, "NewView");
    vd->displayFlags = DF_VECTORS;
    vd->triangleStep = 1;
    vd->projection = 1;
    vd->fieldOfView = 40.0f;
    vd->aspect = 1.0f;
    vd->nearPlane = 0.1f;
    vd->farPlane = 1.0e20f;
    vd->rotationQuat[3] = 1.0f;
    BuildRotationMatrix(vd);
    ClearTransform(&vd->sceneTransform, 0);
    vd->savedTransform = vd->sceneTransform;
    vd->viewTransform = vd->sceneTransform;
    for (int i = 0; i < 3; i++) vd->zoom[i] = 1.0f;
    vd->lightAmbient = 0.5f;
    vd->lightIntensity = 0.0f;
    SetLightNormal(vd, 10.0f, 10.0f, 10.0f);
    vd->normalScale = 1.0f;
    vd->layerScale = 1.0f;
    vd->objectCapacity = VIEW_MAX_OBJECTS;
    vd->bounds = EXTENTS{0, 1, 0, 1, 0, 1};
    return vd;
}

void ReleaseViewData(VIEW_DATA* vd) {
    if (!vd) return;
    for (int i = 0; i < vd->objectCount; i++) FreeObject(vd->objects[i]);
    free(vd->objects);
    ReleaseRecord(vd);
}

void SetSTLColors(VIEW_DATA* vd, STL_OBJ* obj) {
    obj->color = vd->objectCount % 13;
    obj->number = vd->objectCount;
}

void GetViewBounds(VIEW_DATA* vd) {
    if (vd->objectCount == 0) {
        vd->bounds = EXTENTS{0, 0, 0, 0, 0, 0};
        return;
    }
    EXTENTS b = vd->objects[0]->extents;
    for (int i = 1; i < vd->objectCount; i++) {
        const EXTENTS& e = vd->objects[i]->extents;
        if (e.xmin < b.xmin) b.xmin = e.xmin;
        if (e.ymin < b.ymin) b.ymin = e.ymin;
        if (e.zmin < b.zmin) b.zmin = e.zmin;
        if (e.xmax > b.xmax) b.xmax = e.xmax;
        if (e.ymax > b.ymax) b.ymax = e.ymax;
        if (e.zmax > b.zmax) b.zmax = e.zmax;
    }
    vd->bounds = b;
}

void GetViewLayerBounds(VIEW_DATA* vd) {
    vd->layerZMin = 1.0e20f;
    vd->layerZMax = -1.0e20f;
    for (int i = 0; i < vd->objectCount; i++) {
        const OBJ_HEADER* o = vd->objects[i];
        if (!IsSlicedKind(o->kind)) continue;
        if (o->extents.zmin < vd->layerZMin) vd->layerZMin = o->extents.zmin;
        if (o->extents.zmax > vd->layerZMax) vd->layerZMax = o->extents.zmax;
    }
}

int AppendViewObject(VIEW_DATA* vd, OBJ_HEADER* obj) {
    if (vd->objectCount >= vd->objectCapacity - 1) return 1;
    vd->objects[vd->objectCount++] = obj;
    return 0;
}

void RemoveViewObjectAt(VIEW_DATA* vd, int i) {
    if (i < 0 || i >= vd->objectCount) return;
    for (int j = i; j + 1 < vd->objectCount; j++) vd->objects[j] = vd->objects[j + 1];
    vd->objectCount--;
    vd->objects[vd->objectCount] = nullptr;
}
