// viewdata.cpp - the object list of a view.
#include "shell/viewdata.h"

#include "base/tkerrors.h"
#include "render/layerdraw.h"

static VIEW_CHANGE_HOOK changeHook = nullptr;

void SetViewChangeHook(VIEW_CHANGE_HOOK hook) { changeHook = hook; }

// Always 1: the z-buffer is in hardware.
static int IsHardwareZBuffer() { return 1; }

VIEW_DATA* NewViewData() {
    VIEW_DATA* vd = AllocViewData();
    if (vd && !IsHardwareZBuffer()) vd->displayFlags |= DF_NO_ZBUFFER;
    return vd;
}

void FreeViewData(VIEW_DATA* vd) { ReleaseViewData(vd); }

int AddViewObject(VIEW_DATA* vd, OBJ_HEADER* obj) {
    if (AppendViewObject(vd, obj) != 0) {
        errorFunc(ERR_VIEW_TOOMANY, nullptr, "viewdata", 884);
        FreeObject(obj);
        return 1;
    }
    GetViewBounds(vd);
    if (changeHook) changeHook(vd, 1);
    return 0;
}

void DeleteObject(VIEW_DATA* vd) {
    for (int i = 0; i < vd->objectCount; i++) {
        if (vd->objects[i] != vd->current) continue;
        InvalidateLayerDraw(vd->objects[i]);  // its points on the graphics side go too
        FreeObject(vd->objects[i]);
        RemoveViewObjectAt(vd, i);
        vd->current = nullptr;
        GetViewBounds(vd);
        if (changeHook) changeHook(vd, 0);
        return;
    }
}

void FreeViewObjects(VIEW_DATA* vd) {
    for (int i = 0; i < vd->objectCount; i++) {
        InvalidateLayerDraw(vd->objects[i]);
        FreeObject(vd->objects[i]);
        vd->objects[i] = nullptr;
    }
    vd->objectCount = 0;
    vd->current = nullptr;
    if (changeHook) changeHook(vd, 0);
}
