// document.cpp - the document's life, its change signal and its object list.
#include "document/document.h"

#include <cstdlib>

#include "base/smallbuf.h"
#include "document/measure.h"

// [SECTION] Life
int DocInit(DOCUMENT* doc) {
    // calloc zero-fills every slot, so each slot past objectCount reads null. DocAppendObject and
    // DocRemoveObjectAt keep it that way.
    doc->objects = static_cast<OBJ_HEADER**>(calloc(DOC_MAX_OBJECTS, sizeof(OBJ_HEADER*)));
    // Without memory nothing else is set. DocNew then deletes the record instead of returning a
    // half-initialised one.
    if (!doc->objects) return 1;
    doc->objectCapacity = DOC_MAX_OBJECTS;
    doc->objectCount = 0;
    doc->current = nullptr;
    ClearTransform(&doc->sceneTransform, 0);
    // This is a unit box before any object exists. DocUpdateBounds gives all zero once it runs on
    // an empty list.
    doc->bounds = EXTENTS{0, 1, 0, 1, 0, 1};
    doc->pivotAtCentre = 0;
    doc->layerScale = 1.0f;
    doc->changed = 0;
    return 0;
}

void DocRelease(DOCUMENT* doc) {
    FreeDocMeasure(doc);
    if (!doc || !doc->objects) return;
    // Only the first objectCount slots hold objects. Each is freed before the list that holds it.
    for (int i = 0; i < doc->objectCount; i++) FreeObject(doc->objects[i]);
    free(doc->objects);
    doc->objects = nullptr;
    doc->objectCount = 0;
    doc->current = nullptr;
}

DOCUMENT* DocNew() {
    DOCUMENT* doc = SMBUF_New<DOCUMENT>();
    if (doc && DocInit(doc) != 0) {
        SMBUF_Delete(doc);
        return nullptr;
    }
    return doc;
}

void DocFree(DOCUMENT* doc) {
    if (!doc) return;
    DocRelease(doc);
    SMBUF_Delete(doc);
}

// [SECTION] Change
void DocChanged(DOCUMENT* doc, uint32_t what) {
    // A null document or zero bits records nothing and does not call the listener.
    if (!doc || !what) return;
    // Bits accumulate by OR until DocTakeChanges clears them. DocToggleDrainPick also ORs into
    // this field directly.
    doc->changed |= what;
    // The measurements are told of the change before the front end's listener runs.
    if (doc->measure) MeasureDocChanged(doc, what);
    if (doc->listener) doc->listener(doc, what, doc->listenerData);
}

uint32_t DocTakeChanges(DOCUMENT* doc) {
    uint32_t c = doc->changed;
    doc->changed = 0;
    return c;
}

void DocSetListener(DOCUMENT* doc, DOC_LISTENER listener, void* user) {
    doc->listener = listener;
    doc->listenerData = user;
}

// [SECTION] Objects
int DocAppendObject(DOCUMENT* doc, OBJ_HEADER* obj) {
    // One slot is always left empty. With 50 slots, a count of 49 gives 49 >= 49, so the 50th
    // object is refused.
    if (doc->objectCount >= doc->objectCapacity - 1) return 1;
    doc->objects[doc->objectCount++] = obj;
    return 0;
}

void DocRemoveObjectAt(DOCUMENT* doc, int i) {
    if (i < 0 || i >= doc->objectCount) return;
    if (doc->objects[i] == doc->current) doc->current = nullptr;
    // Shifting down keeps the objects in order. Every object after i moves one index lower.
    for (int j = i; j + 1 < doc->objectCount; j++) doc->objects[j] = doc->objects[j + 1];
    doc->objectCount--;
    // Nulls the vacated last slot, so slots past objectCount stay null.
    doc->objects[doc->objectCount] = nullptr;
}

int DocAddObject(DOCUMENT* doc, OBJ_HEADER* obj) {
    if (DocAppendObject(doc, obj) != 0) {
        EMF_REPORT(ERR_VIEW_TOOMANY, obj->name);
        // On refusal the object is freed here, so the caller must not touch obj after a return of
        // 1.
        FreeObject(obj);
        return 1;
    }
    // The bounds are recomputed from every object rather than widened by this one.
    DocUpdateBounds(doc);
    // A sliced object widens the visible layer range before anyone draws it.
    if (IsSlicedKind(obj->kind)) DocUpdateLayerBounds(doc);
    DocChanged(doc, DOC_CHANGED_OBJECTS);
    return 0;
}

void DocDeleteCurrent(DOCUMENT* doc) {
    // With nothing current, DocIndexOf returns -1 for null and nothing happens.
    int i = DocIndexOf(doc, doc->current);
    if (i < 0) return;
    OBJ_HEADER* obj = doc->objects[i];
    // The object leaves the list before it is freed, so the list never holds a freed pointer.
    DocRemoveObjectAt(doc, i);
    FreeObject(obj);
    DocUpdateBounds(doc);
    DocChanged(doc, DOC_CHANGED_OBJECTS | DOC_CHANGED_SELECTION);
}

void DocClear(DOCUMENT* doc) {
    for (int i = 0; i < doc->objectCount; i++) {
        FreeObject(doc->objects[i]);
        doc->objects[i] = nullptr;
    }
    doc->objectCount = 0;
    doc->current = nullptr;
    DocUpdateBounds(doc);
    DocChanged(doc, DOC_CHANGED_OBJECTS | DOC_CHANGED_SELECTION);
}

int DocIndexOf(const DOCUMENT* doc, const OBJ_HEADER* obj) {
    if (!obj) return -1;
    for (int i = 0; i < doc->objectCount; i++)
        if (doc->objects[i] == obj) return i;
    return -1;
}

void DocSelect(DOCUMENT* doc, OBJ_HEADER* obj) {
    // An object that is not in the list selects "All" (null) instead.
    if (obj && DocIndexOf(doc, obj) < 0) obj = nullptr;
    // Selecting what is already current sends no signal.
    if (doc->current == obj) return;
    doc->current = obj;
    DocChanged(doc, DOC_CHANGED_SELECTION);
}

// [SECTION] Bounds
void DocUpdateBounds(DOCUMENT* doc) {
    if (doc->objectCount == 0) {
        doc->bounds = EXTENTS{0, 0, 0, 0, 0, 0};
        return;
    }
    // The union is seeded from the first object. For example, extents x 0..2 and x -1..1 give x
    // -1..2.
    EXTENTS b = doc->objects[0]->extents;
    for (int i = 1; i < doc->objectCount; i++) {
        const EXTENTS& e = doc->objects[i]->extents;
        if (e.xmin < b.xmin) b.xmin = e.xmin;
        if (e.ymin < b.ymin) b.ymin = e.ymin;
        if (e.zmin < b.zmin) b.zmin = e.zmin;
        if (e.xmax > b.xmax) b.xmax = e.xmax;
        if (e.ymax > b.ymax) b.ymax = e.ymax;
        if (e.zmax > b.zmax) b.zmax = e.zmax;
    }
    doc->bounds = b;
}

void DocUpdateLayerBounds(DOCUMENT* doc) {
    // These sentinels stay as they are when there is no sliced object: min 1e20 and max -1e20.
    doc->layerZMin = 1.0e20f;
    doc->layerZMax = -1.0e20f;
    for (int i = 0; i < doc->objectCount; i++) {
        const OBJ_HEADER* o = doc->objects[i];
        if (!IsSlicedKind(o->kind)) continue;
        if (o->extents.zmin < doc->layerZMin) doc->layerZMin = o->extents.zmin;
        if (o->extents.zmax > doc->layerZMax) doc->layerZMax = o->extents.zmax;
    }
}
