// drains.cpp - vents and drains: openings, their picks and edits, the drain file.
#include "document/drains.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/safewrite.h"
#include "document/xform.h"


// [SECTION] Radii
void DefaultRadii(bool inches, float* vent, float* drainR) {
    // Reads one radius from the environment, with the mm or inch default as fallback.
    auto env = [](const char* name, float fallback) {
        const char* s = getenv(name);
        float v = 0.0f;
        // Only a positive finite number is taken; anything else keeps the default.
        if (s && sscanf(s, "%f", &v) == 1 && std::isfinite(v) && v > 0.0f) return v;
        return fallback;
    };
    *vent = env("VENT", inches ? 0.031f : 0.8f);
    *drainR = env("DRAIN", inches ? 0.062f : 1.6f);
}

// [SECTION] Openings
bool FacesUp(float nz) { return std::fabs(nz - 1.0f) < 2e-06f; }
// Only triangles whose normal z is within 2e-6 of 1 or -1 count as horizontal. Anything tilted
// fails both tests.
bool FacesDown(float nz) { return std::fabs(nz + 1.0f) < 2e-06f; }

void makeholes(STL_OBJ* obj, drain** list, float ventRadius, float drainRadius) {
    // The triangle count is limited by the shortest of the vertex triples, normals and marks, so
    // no array is read past its end.
    const size_t n = std::min(obj->vertices.size() / 3, std::min(obj->normals.size(), obj->marks.size()));
    int seen = 0;
    // The scan stops once selectedCount selected triangles have been seen, which skips the tail of
    // a large mesh.
    for (size_t t = 0; t < n && seen < obj->selectedCount; t++) {
        if (!(obj->marks[t] & MARK_SELECTED)) continue;
        seen++;
        const NORMAL& nm = obj->normals[t];
        // Selected triangles that are not horizontal are counted as seen but make no opening.
        if (!FacesUp(nm.z) && !FacesDown(nm.z)) continue;
        const VERTEX* v = &obj->vertices[3 * t];
        // The centroid is the mean of the three corners. For example, (0,0,0), (3,0,0) and (0,3,0)
        // give (1,1,0).
        const float cx = (v[0].x + v[1].x + v[2].x) / 3.0f;
        const float cy = (v[0].y + v[1].y + v[2].y) / 3.0f;
        const float cz = (v[0].z + v[1].z + v[2].z) / 3.0f;
        // A downward normal (nz < 0) gets the drain radius; an upward one gets the vent radius.
        // The opening keeps the triangle's normal.
        drain* d = new_drain(cx, cy, cz, nm.x, nm.y, nm.z, nm.z < 0 ? drainRadius : ventRadius);
        // An opening that could not be allocated is skipped; the others are still made.
        if (d) append_drain(list, d);
    }
}

void CreateHoles(DOCUMENT* vd, float ventRadius, float drainRadius) {
    for (int i = 0; vd && i < vd->objectCount; i++) {
        STL_OBJ* o = AsSTL(vd->objects[i]);
        if (!o) continue;
        makeholes(o, &o->drains, ventRadius, drainRadius);
        // Every selected mark is cleared, horizontal or not. The whole mark is set to 0, not just
        // MARK_SELECTED.
        for (size_t t = 0; t < o->marks.size() && o->selectedCount > 0; t++) {
            if (!(o->marks[t] & MARK_SELECTED)) continue;
            o->marks[t] = 0;
            o->selectedCount--;
        }
        // The count is forced to zero even if the marks and the count disagreed.
        o->selectedCount = 0;
    }
    // One signal covers all objects: new openings and cleared marks.
    if (vd) DocChanged(vd, DOC_CHANGED_DRAINS | DOC_CHANGED_MARKS);
}

int num_picked(const drain* list) {
    int n = 0;
    for (; list; list = list->next) n += list->picked ? 1 : 0;
    return n;
}

void set_picked_pos(drain* list, float value, int isX) {
    // Every picked opening in the list gets the value. DocMovePickedDrain makes sure only one is
    // picked in scope.
    for (; list; list = list->next)
        if (list->picked) (isX ? list->x : list->y) = value;
}

void changeradius(drain* list, float radius, int isVent) {
    // The normal is compared exactly: nz must be 1.0 for a vent or -1.0 for a drain, and other
    // openings keep their radius.
    for (; list; list = list->next)
        if (list->picked && list->nz == (isVent ? 1.0f : -1.0f)) list->radius = radius;
}

// Walking a pointer to each link unlinks picked nodes at the head and in the middle alike.
void deletepickedholes(drain** list) {
    while (*list) {
        if ((*list)->picked) {
            drain* gone = *list;
            *list = gone->next;
            free(gone);
        } else {
            list = &(*list)->next;
        }
    }
}

void clearallholes(drain** list) {
    // RemoveDrains frees the nodes. The head is then nulled so the object no longer points at
    // them.
    RemoveDrains(*list);
    *list = nullptr;
}

// [SECTION] Circles
void rotate_coord_along_third_axis(float* p, float* q, float angle) {
    // Rotates the pair (p,q) by angle. For example, angle pi/2 turns (1,0) into (0,-1): np = 1*0 +
    // 0*1, nq = -1*1 + 0*0.
    const float c = cosf(angle), s = sinf(angle);
    const float np = *p * c + *q * s, nq = -*p * s + *q * c;
    *p = np;
    *q = nq;
}

// The circle is built in the xy-plane and turned by a (in the y-z pair) then b (in the z-x pair)
// toward the normal's direction.
void get_circle_segment_list(const VERTEX* centre, const VERTEX* normal, float radius, int count, VERTEX* out) {
    const float PI = 3.1415926f, HALF_PI = 1.5707963f;
    const float nx = normal->x, ny = normal->y, nz = normal->z;
    float a = 0.0f, b = 0.0f;
    // A normal along z needs no turn: the circle stays in the xy-plane.
    if (nx == 0 && ny == 0) {
        a = b = 0.0f;
    } else if (nx == 0 && nz == 0) {
        a = HALF_PI;
    } else if (ny == 0 && nz == 0) {
        b = HALF_PI;
    } else {
        if (ny != 0) {
            // a is the normal's angle out of the xz-plane, signed by ny.
            a = acosf(sqrtf((nx * nx + nz * nz) / (nx * nx + ny * ny + nz * nz)));
            if (ny < 0) a = -a;
        }
        if (nz == 0) {
            b = HALF_PI;
        } else {
            // b0 is the normal's angle from z within the xz-plane. The quadrant of nx and nz picks
            // the sign and whether it is taken from pi.
            const float b0 = acosf(sqrtf(nz * nz / (nx * nx + nz * nz)));
            if (nz >= 0) b = nx >= 0 ? -b0 : b0;
            else b = nx >= 0 ? -PI + b0 : PI - b0;
        }
    }
    for (int k = 0; k < count; k++) {
        // The points are spaced 2*pi/count apart from angle 0. With count 4 and radius 1 they are
        // (1,0), (0,1), (-1,0) and (0,-1) before rotation.
        const float t = float(k) * 2.0f * PI / float(count);
        float p[3] = {radius * cosf(t), radius * sinf(t), 0.0f};
        // The y-z turn comes before the z-x turn. Swapping them moves the circle to another plane.
        if (a != 0) rotate_coord_along_third_axis(&p[1], &p[2], a);
        if (b != 0) rotate_coord_along_third_axis(&p[2], &p[0], b);
        out[k] = VERTEX{centre->x + p[0], centre->y + p[1], centre->z + p[2]};
    }
}

// [SECTION] Drain files
int LoadDrainFile(const char* stlPath, drain** out, std::string* why) {
    *out = nullptr;
    why->clear();
    const std::string name = DrainFileName(stlPath);
    FILE* fp = fopen(name.c_str(), "rb");
    // fopen's errno is left for the caller, with *why empty and *out null.
    if (!fp) return -1;
    std::string text;
    char buf[8192];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, got);
    const bool readError = ferror(fp) != 0;
    fclose(fp);
    if (readError) {
        // A read error after opening is reported as EIO.
        errno = EIO;
        return -1;
    }
    // Every token must be a finite number, seven to a record, and radii above 0.
    std::vector<float> values;
    // The line number is counted only for the messages.
    int line = 1;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        if (*p == '\n') {
            line++;
            p++;
            continue;
        }
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\f' || *p == '\v') {
            p++;
            continue;
        }
        char* stop = nullptr;
        // The token must be all number. "1.5x" stops strtof after "1.5" but the token ends after
        // "x", so the stop and end differ and it is refused.
        const float v = strtof(p, &stop);
        const char* tokEnd = p;
        while (tokEnd < end && !strchr(" \t\r\n\f\v", *tokEnd) && *tokEnd) tokEnd++;
        if (stop != tokEnd || !std::isfinite(v)) {
            *why = name + " line " + std::to_string(line) + ": \"" +
                   std::string(p, size_t(std::min<ptrdiff_t>(tokEnd - p, 40))) + "\" is not a number";
            return 1;
        }
        values.push_back(v);
        // Every seventh value is a radius. It must be above 0; NaN was already refused as not
        // finite.
        if (values.size() % 7 == 0 && !(v > 0.0f)) {
            *why = name + " line " + std::to_string(line) + ": the radius is not above 0";
            return 1;
        }
        p = tokEnd;
    }
    if (values.size() % 7 != 0) {
        *why = name + ": the last record has " + std::to_string(values.size() % 7) + " of its 7 numbers";
        return 1;
    }
    drain* list = nullptr;
    for (size_t i = 0; i < values.size(); i += 7) {
        drain* d = new_drain(values[i], values[i + 1], values[i + 2], values[i + 3], values[i + 4], values[i + 5],
                             values[i + 6]);
        // If allocation fails, the openings built so far are freed and *out stays null, with errno
        // ENOMEM.
        if (!d) {
            RemoveDrains(list);
            errno = ENOMEM;
            return -1;
        }
        append_drain(&list, d);
    }
    *out = list;
    return 0;
}

// The safe writer's report of the failed write, held for SaveDrainFile's caller.
static thread_local std::string heldReport;
// Only the first report is kept, so a later follow-up message cannot replace the cause.
static void HoldReport(int, const char* text, const char*, int) {
    if (heldReport.empty()) heldReport = text ? text : "";
}

int SaveDrainFile(const char* stlPath, const drain* list, std::string* why) {
    // An empty list means the file is removed; 0 when the removal succeeds.
    if (!list) return RemoveDrainFile(stlPath) == 0 ? 0 : 1;
    const std::string name = DrainFileName(stlPath);
    const std::string text = DrainsToText(list);
    // Without why, the safe writer reports its own failures.
    if (!why) return SafeWriteBytes(name.c_str(), text.data(), text.size());
    // Known limit: a thread reporter set before is replaced by errorFunc afterwards;
    // drain files are written on the main thread, which has none.
    heldReport.clear();
    // The handler is installed only for this one write, then removed.
    EMF_SetThreadErrorHandler(HoldReport);
    const int r = SafeWriteBytes(name.c_str(), text.data(), text.size());
    EMF_SetThreadErrorHandler(nullptr);
    if (r != 0) {
        // The detail is "path: system message".
        const std::string prefix = name + ": ";
        *why = heldReport.compare(0, prefix.size(), prefix) == 0 ? heldReport.substr(prefix.size()) : heldReport;
        if (why->empty()) *why = "write failed";
    }
    return r;
}

// [SECTION] Document calls
// The objects a command acts on: the current one, or all when none is current.
static bool InScope(const DOCUMENT* doc, const OBJ_HEADER* o) { return !doc->current || doc->current == o; }

int DocPickedDrains(const DOCUMENT* doc) {
    int picked = 0;
    for (int i = 0; i < doc->objectCount; i++) {
        STL_OBJ* o = AsSTL(doc->objects[i]);
        if (o && InScope(doc, &o->head)) picked += num_picked(o->drains);
    }
    return picked;
}

int DocMovePickedDrain(DOCUMENT* doc, float value, int isX) {
    // Moving requires exactly one picked opening in scope; with none or several, nothing moves.
    if (DocPickedDrains(doc) != 1) return 1;
    for (int i = 0; i < doc->objectCount; i++) {
        STL_OBJ* o = AsSTL(doc->objects[i]);
        if (o && InScope(doc, &o->head)) set_picked_pos(o->drains, value, isX);
    }
    DocChanged(doc, DOC_CHANGED_DRAINS);
    return 0;
}

void DocSetDrainRadius(DOCUMENT* doc, float radius, int isVent) {
    // Unlike the other commands, this goes over every STL object's picked openings, whatever is
    // current.
    for (int i = 0; i < doc->objectCount; i++)
        if (STL_OBJ* o = AsSTL(doc->objects[i])) changeradius(o->drains, radius, isVent ? 1 : 0);
    DocChanged(doc, DOC_CHANGED_DRAINS);
}

void DocClearDrains(DOCUMENT* doc, int all) {
    for (int i = 0; i < doc->objectCount; i++) {
        STL_OBJ* o = AsSTL(doc->objects[i]);
        if (!o || !InScope(doc, &o->head)) continue;
        // With all set, every opening goes, picked or not.
        if (all) clearallholes(&o->drains);
        else deletepickedholes(&o->drains);
    }
    DocChanged(doc, DOC_CHANGED_DRAINS);
}

drain* DocToggleDrainPick(DOCUMENT* doc, STL_OBJ* obj, int index) {
    // A null object or a negative index finds nothing. So does an index past the last opening.
    drain* d = obj && index >= 0 ? obj->drains : nullptr;
    for (int i = 0; d && i < index; i++) d = d->next;
    if (!d) return nullptr;
    d->picked = !d->picked;
    // Recorded only: the pick pass is drawing when it toggles.
    if (doc) doc->changed |= DOC_CHANGED_DRAINS;
    return d->picked ? d : nullptr;
}

int DocOpenDrainFile(DOCUMENT* doc, STL_OBJ* obj, std::string* why) {
    drain* list = nullptr;
    // The drain file name is derived from the object's own file path.
    const int r = LoadDrainFile(ObjectFilePath(&obj->head).c_str(), &list, why);
    if (r != 0) return r;
    // The old openings are freed only after a successful load.
    RemoveDrains(obj->drains);
    obj->drains = list;
    DocChanged(doc, DOC_CHANGED_DRAINS);
    return 0;
}

int DocSaveDrainFile(const STL_OBJ* obj) {
    // No why is passed, so any failure is reported by the safe writer itself.
    return SaveDrainFile(ObjectFilePath(&obj->head).c_str(), obj->drains);
}
