// scene.h - the records of the scene: geometry types, transformations and the
// objects of the five kinds. The view's record is render/viewrec.h; the machine
// configuration is base/machine.h.
//
// Plain records created by New... and released by Free... (records from the
// small-block allocator, zero-filled). Every object begins with OBJ_HEADER, so any
// object pointer may be viewed as an OBJ_HEADER* and dispatched on its kind code.
// The operations here touch no windows; those that rebuild menus or refresh
// dialogs (AddViewObject, DeleteObject, ...) belong to the application shell.
// Depends on: base (small blocks). No X11 or GL.
#pragma once

#include "base/tkerrors.h"

#include <cstdint>
#include <string>
#include <vector>

// The loaders take the parent window of their progress dialog; opaque here.
struct WINDOW;

// [SECTION] Small geometry records
struct VERTEX {
    float x, y, z;
};
struct NORMAL {
    float x, y, z;
};
struct EXTENTS {
    float xmin, xmax, ymin, ymax, zmin, zmax;
};

struct TRANSFORM {
    float rotation[3];     // degrees about x, y, z
    float scale[3];        // factors x, y, z
    float translation[3];  // x, y, z
    float centre[3];       // pivot of rotation and scaling
    int32_t order[9];      // operation ids in the order applied, -1 = empty slot
};

void ClearTransform(TRANSFORM* t, int keepCentre);
// Moves id to the end of the order list (appends it when new); id 99 empties the
// list. 1, with the list unchanged, when all nine slots are taken and id is not among
// them: the nine operation ids fill the list exactly, so only an unknown id gets there.
int AdjustTransformationOrder(TRANSFORM* t, int id);

// Extents that any point widens: min 1.0e25, max -1.0e25.
void ResetExtents(EXTENTS* e);
inline void WidenExtents(EXTENTS* e, float x, float y, float z) {
    if (x < e->xmin) e->xmin = x;
    if (x > e->xmax) e->xmax = x;
    if (y < e->ymin) e->ymin = y;
    if (y > e->ymax) e->ymax = y;
    if (z < e->zmin) e->zmin = z;
    if (z > e->zmax) e->zmax = z;
}

// One vent or drain opening of an STL object; a singly linked list in creation
// order, nodes from malloc, owned by the object (list operations: partfiles/drains.h).
struct drain {
    float x, y, z;     // centre, model coordinates
    float nx, ny, nz;  // normal of the facet (nz +1 vent, -1 drain)
    float radius;      // model units
    int picked;        // 1 while selected
    drain* next;
};

// What a loader does to a new object beyond reading it: with snapToOrigin set, the
// object is moved so its minimum corner lies on snapOrigin (STL and SLC readers).
struct LOAD_OPTIONS {
    int snapToOrigin;
    float snapOrigin[3];
};

// [SECTION] Objects
enum {
    OBJ_STL = 0, OBJ_VEC = 1, OBJ_SLI = 2, OBJ_BFF = 3, OBJ_SLC = 4,
};
enum {
    OBJF_HILITE = 0x1, OBJF_MODIFIED = 0x2, OBJF_VERIFIED = 0x80,
};
enum {  // per-triangle marks
    MARK_SELECTED = 0x1, MARK_REMOVED = 0x2, MARK_INVERTED = 0x4, MARK_BLANKED = 0x8,
};

constexpr int OBJ_NAME_LEN = 36;    // name field, NUL included (longer names are cut)
constexpr int OBJ_HEADER_LEN = 81;  // STL header text, NUL included

// The fields every object begins with.
struct OBJ_HEADER {
    int16_t kind;                  // OBJ_STL ... OBJ_SLC
    int16_t refCount;              // released when it drops to 0
    EXTENTS extents;               // current bounds of the (translated) geometry
    EXTENTS initialExtents;        // bounds when loaded (after snapping)
    char name[OBJ_NAME_LEN];       // file name as loaded (cut to 35 characters)
    uint32_t flags;                // OBJF_...
    TRANSFORM transform;           // pending modelling transformation
    char units[12];                // "in" or "mm": units of the coordinates
};

struct STL_OBJ {
    OBJ_HEADER head;
    std::vector<VERTEX> vertices;       // 3 per triangle, file order
    std::vector<NORMAL> normals;        // one facet normal per triangle
    std::vector<NORMAL> vertexNormals;  // optional, 3 per triangle; normally empty
    std::vector<uint8_t> marks;         // one byte per triangle, MARK_...
    int32_t selectedCount;              // triangles with MARK_SELECTED
    int32_t lastPicked;                 // triangle index of the last triangle pick
    int32_t color;                      // colour index 0..12; -1 drawn as 0
    int16_t number;                     // serial number in its view
    drain* drains;                      // vent/drain list, owned
    char header[OBJ_HEADER_LEN];        // STL header text
    std::string directory;              // directory the file was loaded from
    std::string path;                   // full name as given to the loader (name is cut)
    std::string sourceUnits;            // a mesh file's own unit, converted from ("" for none)
    float volume;                       // enclosed volume
    float area;                         // surface area

    int32_t vertexCount() const { return int32_t(vertices.size()); }
    int32_t triangleCount() const { return int32_t(vertices.size() / 3); }
};

// The sliced kinds. Their records begin with OBJ_HEADER; the kind-specific fields
// live with their readers (formats/slc.h, sli.h, vec.h, bff.h).
struct SLC_OBJ;
struct SLI_OBJ;
struct VEC_OBJ;
struct BFF_OBJ;

// The object as its kind: null when obj is null or of another kind. Every view of an
// OBJ_HEADER* as its kind's record goes through these.
#define KELMO_CHECKED_CAST(NAME, TYPE, KIND)                                                     \
    inline TYPE* NAME(OBJ_HEADER* o) { return o && o->kind == KIND ? reinterpret_cast<TYPE*>(o) : nullptr; } \
    inline const TYPE* NAME(const OBJ_HEADER* o) {                                                \
        return o && o->kind == KIND ? reinterpret_cast<const TYPE*>(o) : nullptr;                 \
    }
KELMO_CHECKED_CAST(AsSTL, STL_OBJ, OBJ_STL)
KELMO_CHECKED_CAST(AsSLC, SLC_OBJ, OBJ_SLC)
KELMO_CHECKED_CAST(AsSLI, SLI_OBJ, OBJ_SLI)
KELMO_CHECKED_CAST(AsVEC, VEC_OBJ, OBJ_VEC)
KELMO_CHECKED_CAST(AsBFF, BFF_OBJ, OBJ_BFF)
#undef KELMO_CHECKED_CAST

inline bool IsSlicedKind(int kind) { return kind >= OBJ_VEC && kind <= OBJ_SLC; }

STL_OBJ* NewSTLObj();
void FreeSTLObj(STL_OBJ* obj);
// Called by every Free...Obj just before an object's data goes, for data kept beside
// the object in higher layers (the outline display's edge buffers, the layer drawing's
// points). Returns the old hook, which the new one calls in turn.
typedef void (*OBJ_FREE_HOOK)(OBJ_HEADER* obj);
OBJ_FREE_HOOK SetObjectFreeHook(OBJ_FREE_HOOK hook);
// The hook in force (the sliced kinds' Free calls it too).
void RunObjectFreeHook(OBJ_HEADER* obj);
SLC_OBJ* NewSLCObj();
void FreeSLCObj(SLC_OBJ* obj);
SLI_OBJ* NewSLIObj();
void FreeSLIObj(SLI_OBJ* obj);
VEC_OBJ* NewVECObj();
void FreeVECObj(VEC_OBJ* obj);
BFF_OBJ* NewBFFObj();
void FreeBFFObj(BFF_OBJ* obj);
// Dispatches on the kind code; an unknown kind (or null) is ignored.
void FreeObject(OBJ_HEADER* obj);
// Number of layers of a sliced object; 0 for STL objects.
long ObjectLayerCount(const OBJ_HEADER* obj);

// Copies name into the object's name field, cut to fit.
void SetObjectName(OBJ_HEADER* obj, const char* name);

void HiliteObject(OBJ_HEADER* obj);
void UnhiliteObject(OBJ_HEADER* obj);

// [SECTION] Error codes of the Kelmo module (module 6)
enum {
    ERR_VIEW_TOOMANY = 0x190001, ERR_VIEW_NOMEM = 0x190002, ERR_VIEW_CONFIG = 0x190003,
};
inline constexpr ERROR_ENTRY VIEW_errorTable[] = {
    {0x180000, "Kelmo"},
    {0x190001, "TOO Many objects in view"},
    {0x190002, "OUT of Memory in Kelmo"},
    {0x190003, "Cannot read config file"},
    {0, nullptr},
};
inline const bool VIEW_errorsRegistered = EMF_AddErrorTable(VIEW_errorTable);
