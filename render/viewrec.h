// viewrec.h - the view's record: the document it shows (objects, transforms, current
// object, layer range: document/document.h) extended with what only a window needs:
// its window, menu items and dialogs, the trackball and zoom history, the light and
// the display flags.
//
// Plain record without windows of its own making; the shell's viewdata wraps the
// functions here with menus and dialogs.
#pragma once

#include "document/document.h"

struct WINDOW;   // toolkit window (opaque here)
struct TK_ITEM;  // toolkit menu item (opaque here)


enum {  // displayFlags
    DF_VECTORS = 0x1, DF_LIGHTING = 0x2, DF_HOLES_ONLY = 0x8, DF_NORMALS = 0x10,
    DF_NO_ZBUFFER = 0x80, DF_BACKFACE = 0x100, DF_STEP = 0x400, DF_EXTENTS = 0x800,
    DF_HATCH = 0x1000, DF_FILL = 0x2000, DF_LAYER_PER_OBJECT = 0x4000, DF_HIT_TRIANGLE = 0x8000,
    DF_MOVING = 0x10000,  // a drag is under way with parts drawn (render/coarse.h)
};
enum {  // menu items of the view that follow the scene's content
    VMI_LIGHT, VMI_COLORS, VMI_VIEW_TRANSFORM, VMI_CONFIG, VMI_SELECT, VMI_LAYERS,
    VMI_TRIANGLES, VMI_OBJECT_TRANSFORM, VMI_COPY, VMI_MODIFY, VMI_OBJECTS,
    VMI_CROSS_SECTION, VMI_SAVE, VMI_SAVEAS, VMI_CLEAR, VMI_VENTS,
    VMI_DEFECTS, VMI_REPAIR,
    VMI_LAYER_REPORT,
    VMI_MEASURE,
    VMI_COUNT_  // how many; keep last
};
constexpr int VIEW_MENU_ITEMS = VMI_COUNT_;
enum {  // dialogs of the view: slots of dialogs[] (each has a row in shell/dialogtable)
    VDLG_LIGHT, VDLG_COLORS, VDLG_COPY, VDLG_CONFIG, VDLG_VIEW_TRANSFORM, VDLG_VENTS,
    VDLG_QUERY, VDLG_CROSS_SECTION, VDLG_TRIANGLES, VDLG_MODIFY, VDLG_OBJECT_TRANSFORM,
    VDLG_LAYERS,
    VDLG_DEFECTS, VDLG_REPAIR,
    VDLG_LAYER_REPORT,
    VDLG_MEASURE,
    VDLG_COUNT_  // how many; keep last
};
constexpr int VIEW_DIALOGS = VDLG_COUNT_;

constexpr int VIEW_ZOOM_STEPS = 8;  // earlier zoom steps kept in the history

struct VIEW_DATA : DOCUMENT {
    char name[OBJ_NAME_LEN];          // "NewView"
    WINDOW* window;                   // the view window
    uint32_t displayFlags;            // DF_...
    uint32_t dialogFlags;             // VIEW_PENDING_MODIFY (operations/triangles.h)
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
    WINDOW* dialogs[VIEW_DIALOGS];    // open dialogs, null when closed
    OBJ_HEADER* hitObject;            // object of the hit-triangle mode
    int32_t hitTriangle;
    int8_t dragDoubleBuffer;          // 1: drags draw into the back buffer ("Double Buffer")
    int8_t dragExtents;               // 1: boxes stay after a drag ("Extents")
    int8_t dragParts;                 // 1: drags draw the parts, coarse as needed, not boxes
};

// Scene-record basics without windows; the shell wraps them (viewdata).
VIEW_DATA* AllocViewData();         // initial values, no window
void ReleaseViewData(VIEW_DATA* vd);  // frees objects, list and record
void SetLightNormal(VIEW_DATA* vd, float x, float y, float z);
void SetSTLColors(VIEW_DATA* vd, STL_OBJ* obj);

