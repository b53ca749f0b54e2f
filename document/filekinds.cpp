// filekinds.cpp - the table of file kinds and their readers.
#include "document/filekinds.h"

#include <string>

#include "formats/bff.h"
#include "formats/byteorder.h"
#include "formats/meshio.h"
#include "formats/slc.h"
#include "formats/sli.h"
#include "formats/sliced.h"
#include "formats/stlobj.h"
#include "formats/vec.h"

// [SECTION] Readers
static WINDOW* Parent(void* progressParent) { return static_cast<WINDOW*>(progressParent); }

// A single STL file gives one object; the extra-objects list is not used.
static OBJ_HEADER* ReadSTL(const char* path, const char* directory, const LOAD_OPTIONS* options,
                           void* progressParent, std::vector<OBJ_HEADER*>*) {
    // A failed load passes on as null.
    STL_OBJ* obj = LoadSTLobject(Parent(progressParent), path, directory, options);
    return obj ? &obj->head : nullptr;
}

// A sliced file: the name, the reader, a cleared mark per entry.
template <typename OBJ, typename READ>
static OBJ_HEADER* ReadSliced(OBJ* obj, const char* path, READ read) {
    // A null object means the constructor could not allocate; it is reported as no memory.
    if (!obj) {
        EMF_REPORT(ERR_VIEW_NOMEM, path);
        return nullptr;
    }
    // The name is set before reading.
    SetObjectName(&obj->head, path);
    if (read(obj) != 0) {
        // A failed read frees the object, so the table's caller gets null and nothing to free.
        FreeObject(&obj->head);
        return nullptr;
    }
    // Marks are reset only after a successful read, one per entry read.
    ResetSlicedMarks(&obj->head);
    return &obj->head;
}

static OBJ_HEADER* ReadSLC(const char* path, const char* directory, const LOAD_OPTIONS* options,
                           void* progressParent, std::vector<OBJ_HEADER*>*) {
    SLC_OBJ* obj = NewSLCObj();
    // A null directory is stored as an empty string.
    if (obj) obj->directory = directory ? directory : "";
    // The lambda captures path and progressParent by reference. It is called inside ReadSliced,
    // while both are still alive.
    return ReadSliced(obj, path, [&](SLC_OBJ* o) { return LoadSLCObj(path, o, Parent(progressParent), options); });
}

static OBJ_HEADER* ReadSLI(const char* path, const char*, const LOAD_OPTIONS*, void* progressParent, std::vector<OBJ_HEADER*>*) {
    // SLI, VEC and BFF readers take neither directory nor load options.
    return ReadSliced(NewSLIObj(), path, [&](SLI_OBJ* o) { return LoadSLIObj(path, o, Parent(progressParent)); });
}

static OBJ_HEADER* ReadVEC(const char* path, const char*, const LOAD_OPTIONS*, void* progressParent, std::vector<OBJ_HEADER*>*) {
    return ReadSliced(NewVECObj(), path, [&](VEC_OBJ* o) { return LoadVECObj(path, o, Parent(progressParent)); });
}

static OBJ_HEADER* ReadBFF(const char* path, const char*, const LOAD_OPTIONS*, void* progressParent, std::vector<OBJ_HEADER*>*) {
    return ReadSliced(NewBFFObj(), path, [&](BFF_OBJ* o) { return LoadBFFObj(path, o, Parent(progressParent)); });
}

// 3MF, OBJ and PLY: every mesh of the file an STL object.
static OBJ_HEADER* ReadMesh(const char* path, const char* directory, const LOAD_OPTIONS* options, void*,
                            std::vector<OBJ_HEADER*>* more) {
    std::vector<STL_OBJ*> objs;
    // A read failure and a file with no mesh both give null.
    if (ReadMeshFile(path, directory, options, &objs) != 0 || objs.empty()) return nullptr;
    for (size_t i = 1; i < objs.size(); i++) {
        // Meshes after the first go to the caller through more. Without more they are freed, and
        // only the first mesh survives.
        if (more) more->push_back(&objs[i]->head);
        else FreeSTLObj(objs[i]);
    }
    return &objs[0]->head;
}

// [SECTION] The table
// Menu ids are the view window's (shell/viewwin.h MID_PARTSTL ... MID_COMPSLC), which
// checks them against these at compile time.
static const char* const kMixSolid = "Cannot Mix STL files with SLI, VEC, or BFF files";

// The .prt rows have an empty extension list and a null reader, so FileKindRowOfName never returns
// them. Each extension list ends with null.
const FILE_KIND kFileKinds[] = {
    {OBJ_STL, true, {nullptr}, nullptr, 17, " PartSTL ", "Select Part to View", "*.prt", false, nullptr, 0, false},
    {OBJ_STL, false, {"stl", nullptr}, ReadSTL, 18, " CompSTL ", "Select Component to View", "*.stl", true,
     kMixSolid, FK_EVERY_MODE, true},
    {OBJ_STL, false, {"3mf", nullptr}, ReadMesh, 24, " Comp3MF ", "Select 3MF File to View", "*.3mf", true,
     kMixSolid, FK_EVERY_MODE, true},
    {OBJ_STL, false, {"obj", nullptr}, ReadMesh, 25, " CompOBJ ", "Select OBJ File to View", "*.obj", true,
     kMixSolid, FK_EVERY_MODE, true},
    {OBJ_STL, false, {"ply", nullptr}, ReadMesh, 26, " CompPLY ", "Select PLY File to View", "*.ply", true,
     kMixSolid, FK_EVERY_MODE, true},
    {OBJ_SLC, false, {"slc", nullptr}, ReadSLC, 23, " CompSLC ", "Select Component to View", "*.slc", true,
     kMixSolid, FK_EVERY_MODE, true},
    {OBJ_SLI, true, {nullptr}, nullptr, 19, " PartSLI ", "Select Part to View", "*.prt", false,
     "Cannot Mix SLI files with STL or SLC files", 0, false},
    {OBJ_SLI, false, {"sli", nullptr}, ReadSLI, 20, " CompSLI ", "Select Component SLI to View", "*.sli", true,
     "Cannot Mix SLI files with STL or SLC files", FK_EVERY_MODE, true},
    {OBJ_VEC, false, {"vec", "v", nullptr}, ReadVEC, 22, " PartVEC ", "Select a Vector file to View", "*.v", false,
     "Cannot Mix Vector files with STL or SLC files", FK_EVERY_MODE, true},
    {OBJ_BFF, false, {"bff", nullptr}, ReadBFF, 21, " PartBFF ", "Select a BFF to View", "*.bff", false,
     "Cannot Mix BFF files with STL or SLC files", FK_EVERY_MODE, true},
};
// The count follows the array, so adding a row needs no other change here.
const size_t kFileKindCount = sizeof kFileKinds / sizeof kFileKinds[0];

// [SECTION] Look-ups
const FILE_KIND* FileKindRow(int kind) {
    // Part-file rows are skipped, so OBJ_STL finds the "stl" row and OBJ_SLI the "sli" row: the
    // first non-part row of that kind.
    for (const FILE_KIND& k : kFileKinds)
        if (!k.partFile && k.kind == kind) return &k;
    return nullptr;
}

const FILE_KIND* FileKindOfMenu(int menuId) {
    // Menu ids are unique per row here, and part-file rows are included.
    for (const FILE_KIND& k : kFileKinds)
        if (k.menuId == menuId) return &k;
    return nullptr;
}

const FILE_KIND* FileKindRowOfName(const char* name) {
    if (!name) return nullptr;
    // The first row with a matching extension wins. For example, "a.v" matches the VEC row through
    // its "v" entry.
    for (const FILE_KIND& k : kFileKinds)
        for (const char* const* e = k.extensions; *e; e++)
            if (HasFileExtension(name, ("." + std::string(*e)).c_str())) return &k;
    return nullptr;
}

// A null name is not a part file.
bool IsPartFileName(const char* name) { return name && HasFileExtension(name, ".prt"); }

int FileKindOfName(const char* name) {
    const FILE_KIND* k = FileKindRowOfName(name);
    // An unknown or null name gives -1.
    return k ? k->kind : -1;
}
