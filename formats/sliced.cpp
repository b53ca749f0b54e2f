// sliced.cpp - creation and release of the sliced kinds' records.
#include "sliced.h"

#include <new>

#include "smallbuf.h"

template <typename T>
static T* NewSliced(int kind) {
    void* m = SMBUF_Allocate(int(sizeof(T)));
    if (!m) return nullptr;
    T* o = new (m) T{};
    o->head.kind = int16_t(kind);
    o->head.refCount = 1;
    ClearTransform(&o->head.transform, 0);
    o->shownBlock = -1;
    return o;
}
template <typename T>
static void FreeSliced(T* o) {
    if (!o || --o->head.refCount > 0) return;
    o->~T();
    SMBUF_Free(o);
}

SLC_OBJ* NewSLCObj() { return NewSliced<SLC_OBJ>(OBJ_SLC); }
SLI_OBJ* NewSLIObj() { return NewSliced<SLI_OBJ>(OBJ_SLI); }
VEC_OBJ* NewVECObj() { return NewSliced<VEC_OBJ>(OBJ_VEC); }
BFF_OBJ* NewBFFObj() { return NewSliced<BFF_OBJ>(OBJ_BFF); }
void FreeSLCObj(SLC_OBJ* o) { FreeSliced(o); }
void FreeSLIObj(SLI_OBJ* o) { FreeSliced(o); }
void FreeVECObj(VEC_OBJ* o) { FreeSliced(o); }
void FreeBFFObj(BFF_OBJ* o) { FreeSliced(o); }

long ObjectLayerCount(const OBJ_HEADER* obj) {
    if (!obj) return 0;
    switch (obj->kind) {
    case OBJ_SLC: return reinterpret_cast<const SLC_OBJ*>(obj)->layerCount;
    case OBJ_SLI: return reinterpret_cast<const SLI_OBJ*>(obj)->layerCount;
    case OBJ_VEC: return reinterpret_cast<const VEC_OBJ*>(obj)->layerCount;
    case OBJ_BFF: return reinterpret_cast<const BFF_OBJ*>(obj)->layerCount;
    default: return 0;
    }
}
