// measure.h - distances and angles picked on the parts of a document, and the state of
// the Measure dialog (picking on, points or faces, the snap candidate, the list). A
// pick is kept in its object's own coordinates (object, facet, barycentric weights), so
// a measurement follows the object through its pending and applied transforms: the
// figures are worked out from the current transforms whenever they are asked for.
//
// Picking. MeasurePick casts a ray given in scene coordinates (what the view draws,
// after ObjectMatrix) at every shown STL object: the ray is taken into each object's
// coordinates through the inverse of its matrix and cast over a facet tree of the
// object (mesh/bvh.h, built on the first pick and kept until the object's geometry or
// the object list changes); the nearest hit in the scene wins. The hit then snaps to
// the facet's nearest corner, else to the nearest point of its nearest edge, when that
// lies within the snap radius (scene units), else stays the face point.
//
// Changes: every call that changes what is shown calls DocChanged(doc, DOC_CHANGED_LOOK).
// Measurements on an object that leaves the document go with it; a facet index past the
// object's facets (after a removal of facets) makes a measurement invalid (not drawn,
// listed as such). Depends on: document (objects, xform.h), mesh/bvh.h. No window.
#pragma once

#include <string>
#include <vector>

#include "document/document.h"

enum { MEASURE_SNAP_FACE = 0, MEASURE_SNAP_EDGE = 1, MEASURE_SNAP_VERTEX = 2 };
enum { MEASURE_POINTS = 0, MEASURE_FACES = 1 };  // what two picks measure

struct MEASURE_POINT {
    OBJ_HEADER* obj;  // the STL object picked (one of the document's), or null: none
    int32_t facet;    // its facet
    float u, v;       // barycentric weights of the facet's corners 1 and 2
    int8_t snap;      // MEASURE_SNAP_...
};

struct MEASURE_ITEM {
    int8_t kind;          // MEASURE_POINTS: distance a to b; MEASURE_FACES: angle of a's
                          // facet to b's (and their distance when parallel)
    MEASURE_POINT a, b;
};

// What a measurement comes to under the current transforms (scene units).
struct MEASURE_RESULT {
    bool valid;       // both picks still on their objects
    float a[3], b[3]; // the two points
    float d[3];       // b - a
    float distance;   // |b - a|; faces: the planes' distance when parallel, else |b - a|
    float angle;      // faces: degrees between the facets' outward normals, 0 ... 180
    bool parallel;    // faces: within MEASURE_PARALLEL_DEG of parallel (either way)
};
constexpr float MEASURE_PARALLEL_DEG = 0.01f;

// The wall thickness of one STL object as it stands (through its current matrix), one
// value per facet in scene units (mesh/thickness.h; MESH_NO_WALL where none).
struct MEASURE_WALLS {
    const OBJ_HEADER* obj;
    std::vector<float> thickness;
};

struct MESH_BVH;
struct DOC_MEASURE {
    int8_t active;                    // 1 while picks measure (the dialog is open)
    int8_t mode;                      // MEASURE_POINTS or MEASURE_FACES
    int8_t hoverShown;                // 1: the snap candidate under the pointer is drawn
    MEASURE_POINT hover;              // that candidate
    MEASURE_POINT first;              // the first pick of the next measurement; obj null: none
    std::vector<MEASURE_ITEM> items;  // the measurements, in the order made
    std::vector<std::pair<const OBJ_HEADER*, MESH_BVH*>> trees;  // facet trees by object (owned)
    int8_t wallsShown;                // 1: every facet drawn in its thickness colour (below wallMin: warning)
    float wallMin;                    // scene units
    std::vector<MEASURE_WALLS> walls; // by object; emptied when geometry, marks, transforms or
                                      // the object list change (MeasureShowWalls makes them again)
};

// The document's measure record, made on first use; null without memory (reported).
DOC_MEASURE* DocMeasure(DOCUMENT* doc);
// Frees the record (DocRelease calls it).
void FreeDocMeasure(DOCUMENT* doc);
// DocChanged passes object and geometry changes: trees and measurements of objects
// gone are dropped, trees of changed geometry rebuilt on the next pick.
void MeasureDocChanged(DOCUMENT* doc, uint32_t what);

// [SECTION] Picking
// The snapped pick of the ray origin + t dir (scene coordinates, t > 0) on the shown
// STL objects; false when it meets none (out->obj null).
bool MeasurePick(DOCUMENT* doc, const float origin[3], const float dir[3], float snapRadius, MEASURE_POINT* out);
// The pick's position in scene coordinates; false when it is not on a current object.
bool MeasurePointScene(const DOCUMENT* doc, const MEASURE_POINT& p, float out[3]);
// The snap candidate drawn under the pointer (obj null: none).
void MeasureSetHover(DOCUMENT* doc, const MEASURE_POINT& p);
// Takes a pick: the first of a pair is held, the second completes a measurement of the
// current mode. Returns 1 when a measurement was added.
int MeasureAddPick(DOCUMENT* doc, const MEASURE_POINT& p);
void MeasureSetMode(DOCUMENT* doc, int mode);     // drops a held first pick
// On: the facet trees of the STL objects are built now; off: they, the hover and a
// held pick go.
void MeasureSetActive(DOCUMENT* doc, int active);
void MeasureClear(DOCUMENT* doc);                 // every measurement and a held pick

// [SECTION] Wall thickness
// Shows (on) or hides the thin walls: on, the thickness of every STL object is worked out
// where it is missing (threads 0: all cores). 0 on success.
int MeasureShowWalls(DOCUMENT* doc, int on, float minimum, int threads);
// Facets thinner than the minimum over the objects shown, and the least thickness
// (MESH_NO_WALL when none has a wall).
void MeasureThinSummary(const DOCUMENT* doc, int64_t* facets, float* thinnest);

// [SECTION] Figures
MEASURE_RESULT MeasureCompute(const DOCUMENT* doc, const MEASURE_ITEM& item);
// One line per measurement for the list: "1: distance 1.7321 mm (0.0682 in), dX ...".
// mmPerUnit: millimetres per scene unit (1, or 25.4 under inches).
std::string MeasureLine(const MEASURE_RESULT& r, int kind, float mmPerUnit);
// The short label drawn at a measurement's middle ("1.7321 mm", "90.00 deg").
std::string MeasureLabel(const MEASURE_RESULT& r, int kind, float mmPerUnit);
