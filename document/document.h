// document.h - the document: the objects loaded, the transform pending on each and on
// the whole scene, the pivot rule, the current object and the visible layer range; and
// the one signal through which a front end learns what changed.
//
// The document knows no window. The viewer, kelmo -query, -check and -snapshot are
// front ends over it: they load into it, call its operations and show or print what it
// holds. Every operation that changes the document ends in DocChanged with what it
// changed; the viewer's listener redraws the view and refreshes the open dialogs from
// that alone, so no change needs a Refresh to be seen.
//
// The view's record (render/viewrec.h) extends this one with what only a window needs
// (trackball, zoom, light, display flags), so a VIEW_DATA* is a DOCUMENT*.
// Depends on: formats (object records). No X11, GL or toolkit.
#pragma once

#include <cstdint>

#include "document/overlays.h"
#include "formats/scene.h"

constexpr int DOC_MAX_OBJECTS = 50;  // slots; at most 49 objects are accepted

// What a change touched, for DocChanged and the listener.
enum : uint32_t {
    DOC_CHANGED_OBJECTS = 0x1,     // objects added or removed
    DOC_CHANGED_SELECTION = 0x2,   // the current object
    DOC_CHANGED_TRANSFORM = 0x4,   // a pending transform (object or scene) or the pivot rule
    DOC_CHANGED_GEOMETRY = 0x8,    // vertices, contours or figures (apply, repair, removal)
    DOC_CHANGED_MARKS = 0x10,      // triangle marks (picks, blanks, inversions)
    DOC_CHANGED_DRAINS = 0x20,     // vent and drain openings
    DOC_CHANGED_LAYERS = 0x40,     // the visible layer range, layer scale or block selection
    DOC_CHANGED_LOOK = 0x80,       // colours and other settings that change only the picture
    DOC_CHANGED_SAVED = 0x100,     // an object was written (its modified mark changed)
    DOC_CHANGED_ALL = 0xffffffffu,
};

struct DOCUMENT;
struct DOC_MEASURE;
// Called by DocChanged with the bits of that change.
typedef void (*DOC_LISTENER)(DOCUMENT* doc, uint32_t what, void* user);

struct DOCUMENT {
    int16_t objectCount;
    int16_t objectCapacity;           // DOC_MAX_OBJECTS
    OBJ_HEADER** objects;             // owned list of objectCapacity pointers
    OBJ_HEADER* current;              // selected object or null ("All")
    TRANSFORM sceneTransform;         // applied to all objects
    EXTENTS bounds;                   // union of the objects' extents
    int pivotAtCentre;                // 1: an object's pivot is its transform's centre
                                      // ("Center of Ext."), 0: centre - translation
    float layerScale;                 // layer number to z scale of sliced drawing
    float layerZMin, layerZMax;       // visible layer range
    int marksPending;                 // 1 while removal or inversion marks wait for Apply
    void* progressParent;             // where the front end shows progress (opaque), or null
    uint32_t changed;                 // DOC_CHANGED_... bits since DocTakeChanges
    DOC_LISTENER listener;            // the front end's, or null
    void* listenerData;
    DOC_SECTION section;              // the section plane shown over the scene
    DOC_DRAIN_VIEW drainView;         // how vents and drains are shown
    DOC_DEFECT_MARKS defectMarks;     // the defect places marked over one object
    DOC_MEASURE* measure;             // picked measurements (document/measure.h), owned; null
                                      // until the first use
};

// [SECTION] Life
// Initial values into a zero-filled record; 0, or 1 without memory for the object list.
int DocInit(DOCUMENT* doc);
// Frees the objects and the list; the record itself stays the caller's.
void DocRelease(DOCUMENT* doc);
// A document of its own (front ends without a view), or null; DocFree accepts null.
DOCUMENT* DocNew();
void DocFree(DOCUMENT* doc);

// [SECTION] Change
// Records what changed and tells the listener.
void DocChanged(DOCUMENT* doc, uint32_t what);
// The bits recorded since the last call, cleared.
uint32_t DocTakeChanges(DOCUMENT* doc);
void DocSetListener(DOCUMENT* doc, DOC_LISTENER listener, void* user);

// [SECTION] Objects
// Appends obj when there is room (objectCount < capacity - 1); 0 on success. Does not
// report or free: DocAddObject does.
int DocAppendObject(DOCUMENT* doc, OBJ_HEADER* obj);
// Removes (without freeing) the object at index i.
void DocRemoveObjectAt(DOCUMENT* doc, int i);
// Appends obj and widens the bounds (a sliced object also resets the visible layer
// range to all layers); 0 added, 1 when the document is full (reported, object freed).
int DocAddObject(DOCUMENT* doc, OBJ_HEADER* obj);
// Removes and frees the current object; nothing is current afterwards.
void DocDeleteCurrent(DOCUMENT* doc);
// Frees all objects; the list is empty and nothing is current.
void DocClear(DOCUMENT* doc);
// Index of obj in the list, or -1.
int DocIndexOf(const DOCUMENT* doc, const OBJ_HEADER* obj);
// Makes obj (one of the document's, or null for "All") current.
void DocSelect(DOCUMENT* doc, OBJ_HEADER* obj);

// [SECTION] Bounds
// bounds = union of the objects' extents (all zero without objects).
void DocUpdateBounds(DOCUMENT* doc);
// layerZMin / layerZMax = the z range of the sliced objects.
void DocUpdateLayerBounds(DOCUMENT* doc);
