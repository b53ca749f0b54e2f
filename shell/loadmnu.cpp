// loadmnu.cpp - the loaders behind the command line.
#include "loadmnu.h"

#include "stlobj.h"
#include "viewdata.h"

int LoadSTLInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path, const char* directory) {
    STL_OBJ* obj = LoadSTLobject(progressParent, path, directory);
    if (!obj) return 0;
    SetSTLColors(vd, obj);
    return AddViewObject(vd, &obj->head) == 0 ? 1 : 0;
}
