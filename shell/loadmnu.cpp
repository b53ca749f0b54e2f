// loadmnu.cpp - the loaders behind the command line.
#include "loadmnu.h"

#include "bff.h"
#include "slc.h"
#include "sli.h"
#include "sliced.h"
#include "stlobj.h"
#include "vec.h"
#include "viewdata.h"

int LoadSTLInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path, const char* directory) {
    STL_OBJ* obj = LoadSTLobject(progressParent, path, directory);
    if (!obj) return 0;
    SetSTLColors(vd, obj);
    return AddViewObject(vd, &obj->head) == 0 ? 1 : 0;
}

// A single sliced file: colour slots from the object count, the reader, a cleared
// mark per entry, then into the view with the layer bounds recomputed.
template <typename OBJ, typename READ>
static int LoadSlicedInto(VIEW_DATA* vd, OBJ* obj, const char* path, READ read) {
    if (!obj) return 0;
    SetSlicedColors(&obj->head, vd->objectCount % 13);
    SetObjectName(&obj->head, path);
    if (read(obj) != 0) {
        FreeObject(&obj->head);
        return 0;
    }
    ResetSlicedMarks(&obj->head);
    if (AddViewObject(vd, &obj->head) != 0) return 0;
    GetViewLayerBounds(vd);
    return 1;
}

int LoadSLCInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path, const char* directory) {
    SLC_OBJ* obj = NewSLCObj();
    if (obj) obj->directory = directory ? directory : "";
    return LoadSlicedInto(vd, obj, path, [&](SLC_OBJ* o) { return LoadSLCObj(path, o, progressParent); });
}

int LoadSLIInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path) {
    return LoadSlicedInto(vd, NewSLIObj(), path, [&](SLI_OBJ* o) { return LoadSLIObj(path, o, progressParent); });
}

int LoadVECInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path) {
    return LoadSlicedInto(vd, NewVECObj(), path, [&](VEC_OBJ* o) { return LoadVECObj(path, o, progressParent); });
}

int LoadBFFInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path) {
    return LoadSlicedInto(vd, NewBFFObj(), path, [&](BFF_OBJ* o) { return LoadBFFObj(path, o, progressParent); });
}
