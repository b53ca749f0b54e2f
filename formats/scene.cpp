// scene.cpp - creation and release of objects, transforms and extents.
#include "formats/scene.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/smallbuf.h"

// [SECTION] Transforms and extents
void ClearTransform(TRANSFORM* t, int keepCentre) {
    for (int i = 0; i < 3; i++) {
        t->rotation[i] = 0.0f;
        t->scale[i] = 1.0f;
        t->translation[i] = 0.0f;
        if (!keepCentre) t->centre[i] = 0.0f;
    }
    for (int i = 0; i < 9; i++) t->order[i] = -1;
}

int AdjustTransformationOrder(TRANSFORM* t, int id) {
    // The id 99 empties the whole order instead of recording a step.
    if (id == 99) {
        for (int i = 0; i < 9; i++) t->order[i] = -1;
        return 0;
    }
    int at = -1;
    // The order is a packed run of ids ending at the first -1, so the search stops there.
    for (int i = 0; i < 9 && t->order[i] != -1; i++)
        if (t->order[i] == id) at = i;
    if (at < 0) {
        // A new id is appended after the last recorded step; with all nine slots taken it is
        // dropped and 1 is returned.
        for (int i = 0; i < 9; i++)
            if (t->order[i] == -1) {
                t->order[i] = id;
                return 0;
            }
        return 1;
    }
    int i = at;
    // A repeated id moves to the end of the run: with order 2, 5, 7 and id 5, the 7 shifts left
    // and the order becomes 2, 7, 5.
    while (i + 1 < 9 && t->order[i + 1] != -1) {
        t->order[i] = t->order[i + 1];
        i++;
    }
    t->order[i] = id;
    return 0;
}

void ResetExtents(EXTENTS* e) {
    // Inverted bounds let the first point added set both minimum and maximum.
    e->xmin = e->ymin = e->zmin = 1.0e25f;
    e->xmax = e->ymax = e->zmax = -1.0e25f;
}

// [SECTION] Objects
STL_OBJ* NewSTLObj() {
    STL_OBJ* o = SMBUF_New<STL_OBJ>();
    if (!o) return nullptr;
    o->head.kind = OBJ_STL;
    // The creator holds the first reference, released by FreeSTLObj.
    o->head.refCount = 1;
    ClearTransform(&o->head.transform, 0);
    return o;
}

static OBJ_FREE_HOOK objFreeHook = nullptr;

OBJ_FREE_HOOK SetObjectFreeHook(OBJ_FREE_HOOK hook) {
    OBJ_FREE_HOOK old = objFreeHook;
    objFreeHook = hook;
    return old;
}

void RunObjectFreeHook(OBJ_HEADER* obj) {
    if (objFreeHook) objFreeHook(obj);
}

void FreeSTLObj(STL_OBJ* obj) {
    // The object is released only when its last reference goes; the hook sees it before its drains
    // are freed.
    if (!obj || --obj->head.refCount > 0) return;
    RunObjectFreeHook(&obj->head);
    for (drain* d = obj->drains; d;) {
        drain* next = d->next;
        free(d);
        d = next;
    }
    SMBUF_Delete(obj);
}

void FreeObject(OBJ_HEADER* obj) {
    if (!obj) return;
    switch (obj->kind) {
    case OBJ_STL: FreeSTLObj(AsSTL(obj)); break;
    case OBJ_SLC: FreeSLCObj(AsSLC(obj)); break;
    case OBJ_SLI: FreeSLIObj(AsSLI(obj)); break;
    case OBJ_VEC: FreeVECObj(AsVEC(obj)); break;
    case OBJ_BFF: FreeBFFObj(AsBFF(obj)); break;
    default: break;
    }
}

void SetObjectName(OBJ_HEADER* obj, const char* name) {
    // A long name is cut to the buffer, and a null name becomes empty.
    snprintf(obj->name, sizeof obj->name, "%s", name ? name : "");
}

void HiliteObject(OBJ_HEADER* obj) {
    if (obj) obj->flags |= OBJF_HILITE;
}
void UnhiliteObject(OBJ_HEADER* obj) {
    if (obj) obj->flags &= ~uint32_t(OBJF_HILITE);
}
