// viewdata.cpp - the view's record and its object list.
#include "shell/viewdata.h"

#include "base/tkerrors.h"

// Always 1: the z-buffer is in hardware.
static int IsHardwareZBuffer() { return 1; }

VIEW_DATA* NewViewData() {
    VIEW_DATA* vd = AllocViewData();
    if (vd && !IsHardwareZBuffer()) vd->displayFlags |= DF_NO_ZBUFFER;
    return vd;
}

void FreeViewData(VIEW_DATA* vd) { ReleaseViewData(vd); }

int AddViewObject(VIEW_DATA* vd, OBJ_HEADER* obj) { return DocAddObject(vd, obj); }

void DeleteObject(VIEW_DATA* vd) { DocDeleteCurrent(vd); }

void FreeViewObjects(VIEW_DATA* vd) { DocClear(vd); }
