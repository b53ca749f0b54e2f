// viewrec.cpp - creation and release of the view's scene record, its light,
// object colours, bounds and object list.
#include "render/viewrec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/smallbuf.h"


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
    VIEW_DATA* vd = SMBUF_New<VIEW_DATA>();
    if (!vd) return nullptr;
    vd->objects = static_cast<OBJ_HEADER**>(calloc(VIEW_MAX_OBJECTS, sizeof(OBJ_HEADER*)));
    if (!vd->objects) {
        SMBUF_Delete(vd);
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
    SMBUF_Delete(vd);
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
