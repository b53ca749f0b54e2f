// copy.cpp - copies of objects: their names and deep copies.
#include "document/copy.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/xform.h"
#include "formats/byteorder.h"
#include "formats/slc.h"
#include "formats/sliced.h"
#include "partfiles/drains.h"

constexpr int COPY_LAST_NUMBER = 99;

// [SECTION] Names
static std::string& PathOf(OBJ_HEADER* obj) {
    static std::string none;
    if (obj->kind == OBJ_STL) return AsSTL(obj)->path;
    if (obj->kind == OBJ_SLC) return AsSLC(obj)->path;
    none.clear();
    return none;
}

static std::string DirectoryOf(OBJ_HEADER* obj) {
    if (obj->kind == OBJ_STL) return AsSTL(obj)->directory;
    if (obj->kind == OBJ_SLC) return AsSLC(obj)->directory;
    return "";
}

// The object's file name: the full name as loaded, else the (cut) name field.
static std::string FileNameOf(OBJ_HEADER* obj) {
    const std::string& p = PathOf(obj);
    return p.empty() ? std::string(obj->name) : p;
}

bool CopyNameBase(const std::string& name, const char* extension, std::string* base, int* first) {
    if (name.empty()) return false;
    // Lower case in the file name only: a folder is found by its exact name.
    std::string s = name;
    const size_t slash = s.rfind('/');
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < s.size(); i++)
        s[i] = char(tolower(static_cast<unsigned char>(s[i])));
    const size_t cut = s.find(extension, slash == std::string::npos ? 0 : slash + 1);
    if (cut != std::string::npos) s.erase(cut);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    int n = 1;
    const size_t us = s.rfind('_');
    if (us != std::string::npos && us + 1 < s.size() && (slash == std::string::npos || us > slash)) {
        bool digits = true;
        for (size_t i = us + 1; i < s.size(); i++) digits = digits && isdigit(static_cast<unsigned char>(s[i]));
        // More digits than any k below 100 can have stop the search anyway.
        if (digits) {
            const std::string num = s.substr(us + 1);
            n = num.size() > 6 ? 1000000 : atoi(num.c_str());
            s.erase(us);
        }
    }
    *base = s;
    *first = n;
    return true;
}

static std::string Candidate(const std::string& base, int k, const char* extension) {
    char number[16];
    snprintf(number, sizeof number, "_%i", k);
    return base + number + extension;
}

static bool OnDisk(const std::string& name, const std::string& dir) {
    const std::string path = !name.empty() && name[0] != '/' && !dir.empty() ? dir + "/" + name : name;
    return access(path.c_str(), F_OK) == 0;
}

static bool InView(DOCUMENT* doc, const std::string& name) {
    for (int i = 0; i < doc->objectCount; i++)
        if (FileNameOf(doc->objects[i]) == name || std::string(doc->objects[i]->name) == name) return true;
    return false;
}

int nextname(DOCUMENT* doc, OBJ_HEADER* obj, const char* extension) {
    std::string base;
    int k;
    if (!CopyNameBase(FileNameOf(obj), extension, &base, &k)) return 0;
    const std::string dir = DirectoryOf(obj);
    // Free both on disk and in the document: a name taken on disk would have a later Save
    // overwrite that file.
    // A name past the last number (part_150.stl) still gets as many tries as part.stl.
    const int last = std::max(COPY_LAST_NUMBER, k + COPY_LAST_NUMBER - 1);
    while (k <= last && (OnDisk(Candidate(base, k, extension), dir) || InView(doc, Candidate(base, k, extension))))
        k++;
    if (k > last) return 0;
    const std::string name = Candidate(base, k, extension);
    PathOf(obj) = name;
    SetObjectName(obj, name.c_str());
    return 1;
}

int OwnNameWithExtension(DOCUMENT* doc, OBJ_HEADER* obj, const char* extension) {
    const std::string old = FileNameOf(obj);
    const std::string plain = WithFileExtension(old, extension);
    bool taken = OnDisk(plain, DirectoryOf(obj));
    for (int i = 0; i < doc->objectCount && !taken; i++)
        taken = doc->objects[i] != obj && (FileNameOf(doc->objects[i]) == plain || doc->objects[i]->name == plain);
    PathOf(obj) = plain;
    if (!taken) {
        SetObjectName(obj, plain.c_str());
        return 1;
    }
    if (nextname(doc, obj, extension)) return 1;
    PathOf(obj) = old;
    return 0;
}

// [SECTION] Cloning
static drain* CopyDrains(const drain* list) {
    drain* out = nullptr;
    for (const drain* d = list; d; d = d->next) {
        drain* n = new_drain(d->x, d->y, d->z, d->nx, d->ny, d->nz, d->radius);
        if (!n) break;
        n->picked = d->picked;
        append_drain(&out, n);
    }
    return out;
}

// A copy takes its own pending move into its geometry, not the scene's: the scene's
// pending transform goes on acting on the copy as on every object, and baking it in
// as well would move the copy twice.
static void CopyMatrix(const DOCUMENT* doc, const OBJ_HEADER* copy, float m[4][4]) {
    MatIdentity(m);
    MulTransform(m, &copy->transform, doc->pivotAtCentre);
}

STL_OBJ* CloneSTLObject(DOCUMENT* doc, STL_OBJ* source, const TRANSFORM* offset) {
    STL_OBJ* copy = NewSTLObj();
    if (!copy) return nullptr;
    copy->head = source->head;
    copy->head.refCount = 1;  // a new record, owned by the document alone
    memcpy(copy->header, source->header, sizeof copy->header);
    copy->directory = source->directory;
    copy->path = source->path;
    copy->volume = source->volume;
    copy->area = source->area;
    // Without a free name the copy would be saved over the source or another file.
    if (!nextname(doc, &copy->head, ".stl")) {
        FreeObject(&copy->head);
        return nullptr;
    }
    copy->vertices = source->vertices;
    copy->normals = source->normals;
    copy->marks = source->marks;
    // The selection moves with the copy.
    copy->selectedCount = source->selectedCount;
    for (uint8_t& m : source->marks) m = uint8_t(m & ~MARK_SELECTED);
    source->selectedCount = 0;
    copy->drains = CopyDrains(source->drains);
    UnhiliteObject(&source->head);
    copy->color = doc->objectCount % 13;  // as a loaded object gets them
    copy->number = doc->objectCount;
    if (DocAddObject(doc, &copy->head) != 0) return nullptr;

    TRANSFORM& t = copy->head.transform;
    for (int i = 0; i < 3; i++) t.translation[i] += offset->translation[i];
    for (drain* d = copy->drains; d; d = d->next)
        TranslateDrain(d, offset->translation[0], offset->translation[1], offset->translation[2]);
    doc->current = &copy->head;
    float m[4][4];
    CopyMatrix(doc, &copy->head, m);
    ApplyMatrixToExtents(doc, 0);
    ApplyMatrix(copy, copy->vertices.data(), m);
    ResetTransformKeepCentre(&t);
    GeometryExtents(&copy->head, &copy->head.initialExtents);
    // The source keeps its pending move: its figures stay those of what is drawn.
    ObjectCurrentExtents(doc, &source->head, XF_FIGURES);
    Extent_Vdata(doc);
    DocUpdateBounds(doc);
    DocChanged(doc, DOC_CHANGED_SELECTION | DOC_CHANGED_GEOMETRY | DOC_CHANGED_DRAINS);
    return copy;
}

SLC_OBJ* CloneSLCObject(DOCUMENT* doc, SLC_OBJ* source, const TRANSFORM* offset, bool* refused) {
    if (refused) *refused = false;
    SLC_OBJ* copy = NewSLCObj();
    if (!copy) return nullptr;
    copy->head = source->head;
    copy->head.refCount = 1;
    copy->entries = source->entries;  // each entry's contour is its own vector: a deep copy
    copy->sel = source->sel;
    copy->layerCount = source->layerCount;
    copy->zLow = source->zLow;
    copy->zHigh = source->zHigh;
    copy->header = source->header;
    copy->sampleTableSize = source->sampleTableSize;
    copy->sampleTable = source->sampleTable;
    copy->keySection = source->keySection;
    copy->directory = source->directory;
    copy->path = source->path;
    SetSlicedColors(&copy->head, doc->objectCount % 13);
    if (!nextname(doc, &copy->head, ".slc")) {
        FreeObject(&copy->head);
        return nullptr;
    }
    UnhiliteObject(&source->head);
    if (DocAddObject(doc, &copy->head) != 0) return nullptr;

    TRANSFORM& t = copy->head.transform;
    for (int i = 0; i < 3; i++) t.translation[i] += offset->translation[i];
    doc->current = &copy->head;
    ObjectCurrentExtents(doc, &source->head, XF_EXTENTS);
    ApplyMatrixToExtents(doc, 0);
    DocUpdateBounds(doc);
    if (!ObjectPending(doc, &copy->head) || SLCRotationRefused(doc, &copy->head)) {
        if (refused) *refused = ObjectPending(doc, &copy->head);
        DocChanged(doc, DOC_CHANGED_SELECTION | DOC_CHANGED_TRANSFORM);
        return copy;
    }
    float m[4][4];
    CopyMatrix(doc, &copy->head, m);
    ApplyMatrixToSLC(copy, m);
    ResetTransformKeepCentre(&t);
    GeometryExtents(&copy->head, &copy->head.initialExtents);
    DocUpdateLayerBounds(doc);
    return copy;
}

int CloneCurrentObject(DOCUMENT* doc, const TRANSFORM* offset) {
    if (!doc || doc->objectCount == 0 || !doc->current) return 0;
    OBJ_HEADER* cur = doc->current;
    if (cur->kind == OBJ_STL) return CloneSTLObject(doc, AsSTL(cur), offset) ? COPY_DONE : COPY_NO_NAME;
    if (cur->kind == OBJ_SLC) {
        bool refused = false;
        if (!CloneSLCObject(doc, AsSLC(cur), offset, &refused)) return COPY_NO_NAME;
        return refused ? COPY_SLC_ROTATED : COPY_DONE;
    }
    return 0;
}

