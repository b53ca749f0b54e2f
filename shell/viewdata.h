// viewdata.h - the view's scene record with its object list: creation, adding and
// deleting objects with the reports and refreshes that go with them.
// Depends on: formats (scene records), toolkit/base (errors).
#pragma once

#include "render/viewrec.h"

VIEW_DATA* NewViewData();
void FreeViewData(VIEW_DATA* vd);
// 0 on success; 1 when the view is full (reported, object freed).
int AddViewObject(VIEW_DATA* vd, OBJ_HEADER* obj);
// Removes and frees the current object.
void DeleteObject(VIEW_DATA* vd);
// Frees all objects; the list is empty and nothing is current.
void FreeViewObjects(VIEW_DATA* vd);

