// save.cpp - File > Save and Save As without windows.
#include "document/save.h"

#include "document/load.h"
#include "document/xform.h"
#include "formats/meshio.h"
#include "formats/slc.h"
#include "formats/stl.h"

int DocSave(DOCUMENT* doc, std::vector<OBJ_HEADER*>* notSaved) { return BakeViewObjects(doc, 1, notSaved); }

bool DocHasUnsaved(const DOCUMENT* doc) {
    for (int i = 0; doc && i < doc->objectCount; i++) {
        const OBJ_HEADER* o = doc->objects[i];
        if ((o->kind == OBJ_STL || o->kind == OBJ_SLC) && ObjectPending(doc, o)) return true;
    }
    return false;
}

std::string SaveAsPath(const OBJ_HEADER* obj, const char* name) { return DocObjectPath(obj, name ? name : ""); }

std::string CleanSaveAsName(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty()) return "newobj.stl";
    size_t lead = 0;
    while (lead < s.size() && s[lead] == ' ') lead++;
    s.erase(0, lead);
    if (s[0] == '-') s[0] = '_';  // a name starting with '-' reads as an option elsewhere
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

static WINDOW* ProgressParent(DOCUMENT* doc) { return static_cast<WINDOW*>(doc->progressParent); }

int SaveSTL_as(DOCUMENT* doc, STL_OBJ* obj, const char* name) {
    if (!obj || obj->head.kind != OBJ_STL || !name) return SAVE_FAILED;
    float m[4][4];
    ObjectMatrix(doc, &obj->head, m);
    std::vector<VERTEX> moved(obj->vertices);
    // The object in memory is not changed: the flag ApplyMatrix sets is put back.
    const auto flags = obj->head.flags;
    ApplyMatrix(obj, moved.data(), m);
    obj->head.flags = flags;
    const std::string path = SaveAsPath(&obj->head, name);
    // A ".3mf" name gets a 3MF package; every other name binary STL (".stl" put in
    // place of another extension).
    const int r = MeshFormatOfName(path.c_str()) == MESH_3MF
                      ? Write3MF(path.c_str(), {MESH_PART{moved.data(), moved.size(), obj->head.name}})
                      : WriteBinarySTL(path.c_str(), obj->header, moved.data(), int(moved.size()), ProgressParent(doc));
    DocChanged(doc, DOC_CHANGED_SAVED);
    return r == 0 ? SAVE_DONE : SAVE_FAILED;
}

int SaveSLC_as(DOCUMENT* doc, SLC_OBJ* obj, const char* name) {
    if (!obj || obj->head.kind != OBJ_SLC || !name) return SAVE_FAILED;
    float m[4][4];
    ObjectMatrix(doc, &obj->head, m);
    if (SLCRotationRefused(doc, &obj->head)) return SAVE_SLC_ROTATED;
    if (SaveSLCObj(SaveAsPath(&obj->head, name).c_str(), obj, ProgressParent(doc), m) != 0) return SAVE_FAILED;
    DocUpdateBounds(doc);
    DocChanged(doc, DOC_CHANGED_SAVED);
    return SAVE_DONE;
}
