// scene.h - the records of the scene: geometry types, transformations, the objects
// of the five kinds, the global configuration and the view's scene record.
//
// Plain records created by New... and released by Free... (records from the
// small-block allocator, zero-filled). Every object begins with OBJ_HEADER, so any
// object pointer may be viewed as an OBJ_HEADER* and dispatched on its kind code.
// The operations here touch no windows; those that rebuild menus or refresh
// dialogs (AddViewObject, DeleteObject, ...) belong to the application shell.
// Depends on: toolkit/base (small blocks). No X11 or GL.
#pragma once

#include "base/tkerrors.h"

#include <cstdint>
#include <string>
#include <vector>

struct WINDOW;   // toolkit window (opaque here)
struct TK_ITEM;  // toolkit menu item (opaque here)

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
void AdjustTransformationOrder(TRANSFORM* t, int id);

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
    float volume;                       // enclosed volume
    float area;                         // surface area

    int32_t vertexCount() const { return int32_t(vertices.size()); }
    int32_t normalCount() const { return int32_t(normals.size()); }
    int32_t triangleCount() const { return int32_t(vertices.size() / 3); }
};

// The sliced kinds. Their records begin with OBJ_HEADER; the kind-specific fields
// live with their readers (formats/slc.h, sli.h, vec.h, bff.h).
struct SLC_OBJ;
struct SLI_OBJ;
struct VEC_OBJ;
struct BFF_OBJ;

inline OBJ_HEADER* ObjHeader(void* obj) { return static_cast<OBJ_HEADER*>(obj); }
inline bool IsSlicedKind(int kind) { return kind >= OBJ_VEC && kind <= OBJ_SLC; }

STL_OBJ* NewSTLObj();
void FreeSTLObj(STL_OBJ* obj);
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

// [SECTION] Configuration
enum {  // machine models (numeric codes chosen here; names are what the user sees)
    MACHINE_KA = 1, MACHINE_KB = 2, MACHINE_KC = 3, MACHINE_KD = 4, MACHINE_KE = 5,
};
enum { UNITS_MM = 0, UNITS_IN = 1 };

struct VIEW_CONFIG {
    char vatXText[80];     // "X: %11.4f %s"
    char vatYText[80];     // "Y: %11.4f %s"
    char vatZText[80];     // "Z: %11.4f %s"
    char unitsText[80];    // "in" or "mm"
    float vatKE[6];        // xmin, xmax, ymin, ymax, zmin, zmax in inches
    float vatKD[6];
    float vatKC[6];
    float vatKB[6];
    float vatKA[6];
    int16_t machineType;   // MACHINE_...; 0 = not yet chosen
    int16_t units;         // UNITS_MM or UNITS_IN
    int32_t vatDisplay;    // nonzero: vat outline drawn
    int32_t snapToOrigin;  // nonzero: new STL/SLC objects are moved to snapOrigin
    float snapOrigin[3];   // each -10000 ... 10000
};

extern VIEW_CONFIG viewConfig;

// Name of a machine code ("KE" ...), or null; code of a name, or 0.
const char* MachineName(int code);
int MachineCode(const char* name);
// The vat maxima record of a machine code, or null.
float* MachineVat(VIEW_CONFIG* cfg, int code);
void SetViewConfig(int machine, int units);

// [SECTION] The view's scene record
constexpr int VIEW_MAX_OBJECTS = 50;  // slots; at most 49 objects are accepted
constexpr int VIEW_MENU_ITEMS = 16;
constexpr int VIEW_DIALOGS = 12;

enum {  // displayFlags
    DF_VECTORS = 0x1, DF_LIGHTING = 0x2, DF_HOLES_ONLY = 0x8, DF_NORMALS = 0x10,
    DF_NO_ZBUFFER = 0x80, DF_BACKFACE = 0x100, DF_STEP = 0x400, DF_EXTENTS = 0x800,
    DF_HATCH = 0x1000, DF_FILL = 0x2000, DF_LAYER_PER_OBJECT = 0x4000, DF_HIT_TRIANGLE = 0x8000,
};
enum {  // menu items of the view that follow the scene's content
    VMI_LIGHT, VMI_COLORS, VMI_VIEW_TRANSFORM, VMI_CONFIG, VMI_SELECT, VMI_LAYERS,
    VMI_TRIANGLES, VMI_OBJECT_TRANSFORM, VMI_COPY, VMI_MODIFY, VMI_OBJECTS,
    VMI_CROSS_SECTION, VMI_SAVE, VMI_SAVEAS, VMI_CLEAR, VMI_VENTS,
};
enum {  // dialogs of the view
    VDLG_LIGHT, VDLG_COLORS, VDLG_COPY, VDLG_CONFIG, VDLG_VIEW_TRANSFORM, VDLG_VENTS,
    VDLG_QUERY, VDLG_CROSS_SECTION, VDLG_TRIANGLES, VDLG_MODIFY, VDLG_OBJECT_TRANSFORM,
    VDLG_LAYERS,
};

constexpr int VIEW_ZOOM_STEPS = 8;  // earlier zoom steps kept in the history

struct VIEW_DATA {
    char name[OBJ_NAME_LEN];          // "NewView"
    WINDOW* window;                   // the view window
    uint32_t displayFlags;            // DF_...
    uint32_t dialogFlags;             // 0x1 Extents box, 0x20 / 0x1000 dialog swaps
    int16_t triangleStep;             // with DF_STEP every n-th triangle is drawn
    int16_t projection;               // 0 perspective, 1 orthographic
    float fieldOfView;                // degrees
    float aspect;                     // window width / height
    float nearPlane;
    float farPlane;                   // recomputed at every draw
    float rotationQuat[4];            // trackball rotation x, y, z, w
    float rotationMatrix[4][4];       // built from rotationQuat
    TRANSFORM viewTransform;          // translation and scale of the view
    TK_ITEM* menuItems[VIEW_MENU_ITEMS];
    int16_t zoomLevel;                // depth of the zoom history
    float zoom[3];                    // projection-side scale
    float pan[3];                     // projection-side translation
    float zoomHistory[VIEW_ZOOM_STEPS][6];  // earlier (zoom, pan) steps
    TRANSFORM savedTransform;         // kept by the view dialog
    float lightPosition[3];
    float lightAmbient;               // ambient share of the object colour
    float lightIntensity;             // blend of the light colour towards white
    float lightNormal[3];             // lightPosition normalised
    float normalScale;                // length factor of drawn normals
    float layerScale;                 // layer number to z scale of sliced drawing
    float layerZMin, layerZMax;       // visible layer range
    int16_t objectCount;
    int16_t objectCapacity;           // VIEW_MAX_OBJECTS
    OBJ_HEADER** objects;             // owned list of objectCapacity pointers
    OBJ_HEADER* current;              // selected object or null
    WINDOW* dialogs[VIEW_DIALOGS];    // open dialogs, null when closed
    TRANSFORM sceneTransform;         // applied to all objects
    EXTENTS bounds;                   // union of the objects' extents
    OBJ_HEADER* hitObject;            // object of the hit-triangle mode
    int32_t hitTriangle;
};

// Scene-record basics without windows; the shell wraps them (viewdata).
VIEW_DATA* AllocViewData();         // initial values, no window
void ReleaseViewData(VIEW_DATA* vd);  // frees objects, list and record
void SetLightNormal(VIEW_DATA* vd, float x, float y, float z);
void SetSTLColors(VIEW_DATA* vd, STL_OBJ* obj);
void GetViewBounds(VIEW_DATA* vd);
void GetViewLayerBounds(VIEW_DATA* vd);
// Appends obj when there is room (objectCount < capacity - 1); 0 on success.
// Does not report or free: the shell's AddViewObject does.
int AppendViewObject(VIEW_DATA* vd, OBJ_HEADER* obj);
// Removes (without freeing) the object at index i.
void RemoveViewObjectAt(VIEW_DATA* vd, int i);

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
