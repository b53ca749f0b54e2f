// viewrec.cpp - creation and release of the view's scene record, its light,
// object colours, bounds and object list.
#include "render/viewrec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/smallbuf.h"
#include "render/coarse.h"


// Converts the unit quaternion (x, y, z, w) into a rotation matrix with no translation; for (0, 0,
// 0, 1) the result is the identity.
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

// lightPosition keeps the vector as given and lightNormal is its unit direction; (10, 10, 10)
// gives about 0.577 on each axis, while a zero vector leaves the normal (0, 0, 0) instead of
// dividing by zero.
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
    // A DocInit failure frees the record again, so the caller gets either a record with all these
    // initial values or null.
    if (DocInit(vd) != 0) {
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
    // rotationMatrix is not derived automatically, so it is rebuilt here after w is set to 1.
    BuildRotationMatrix(vd);
    vd->savedTransform = vd->sceneTransform;
    vd->viewTransform = vd->sceneTransform;
    for (int i = 0; i < 3; i++) vd->zoom[i] = 1.0f;
    vd->lightAmbient = 0.5f;
    vd->lightIntensity = 0.0f;
    SetLightNormal(vd, 10.0f, 10.0f, 10.0f);
    vd->normalScale = 1.0f;
    vd->dragDoubleBuffer = 1;  // the view dialog's "Double Buffer" starts set
    vd->dragParts = int8_t(drawWhileMovingDefault ? 1 : 0);
    return vd;
}

void ReleaseViewData(VIEW_DATA* vd) {
    if (!vd) return;
    DocRelease(vd);
    SMBUF_Delete(vd);
}

void SetSTLColors(VIEW_DATA* vd, STL_OBJ* obj) {
    // Colour numbers cycle through the 13 table entries: with objectCount 13 the object gets
    // colour 0 and number 13.
    obj->color = vd->objectCount % 13;
    obj->number = vd->objectCount;
}

