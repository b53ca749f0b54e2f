// marks.cpp - triangle marks: picks, blanks, removals, inversions, Apply.
#include "document/marks.h"

#include <utility>

#include "document/xform.h"
#include "formats/stlobj.h"

// Triangles whose mark, vertex and normal all exist (a half-built object is not read
// past its arrays).
static size_t Triangles(const STL_OBJ* o) {
    size_t n = o->vertices.size() / 3;
    if (o->marks.size() < n) n = o->marks.size();
    if (o->normals.size() < n) n = o->normals.size();
    return n;
}

// [SECTION] Triangle list
int GetNumTriSel(const DOCUMENT* doc) {
    int n = 0;
    for (int i = 0; doc && i < doc->objectCount; i++)
        if (STL_OBJ* o = AsSTL(doc->objects[i])) n += o->selectedCount > 0 ? o->selectedCount : 0;
    return n;
}

// [SECTION] Modify
int MarkSelect(uint8_t* mark, const VERTEX* tri, const MARK_REGION* md, int mode) {
    // By pick, a triangle takes part only if its selected bit is set, and that bit is cleared as
    // it is taken, so a second call on the same mark returns 0.
    if (mode == MOD_BY_PICK) {
        if (!(*mark & MARK_SELECTED)) return 0;
        *mark = uint8_t(*mark & ~MARK_SELECTED);
        return 1;
    }
    // The closed test counts a vertex lying on a face of the box as inside; the open test below
    // does not.
    auto inClosed = [&](const VERTEX& v) {
        return md->min[0] <= v.x && v.x <= md->max[0] && md->min[1] <= v.y && v.y <= md->max[1] &&
               md->min[2] <= v.z && v.z <= md->max[2];
    };
    auto inOpen = [&](const VERTEX& v) {
        return md->min[0] < v.x && v.x < md->max[0] && md->min[1] < v.y && v.y < md->max[1] && md->min[2] < v.z &&
               v.z < md->max[2];
    };
    // Inclusive mode: all three corners are within the closed box, so a triangle that touches a
    // face of the box still takes part.
    if (mode == MOD_INCLUSIVE) return inClosed(tri[0]) && inClosed(tri[1]) && inClosed(tri[2]);
    // Exclusive mode: no corner lies strictly inside, so a triangle whose corner sits exactly on a
    // face of the box still takes part.
    if (mode == MOD_EXCLUSIVE) return !inOpen(tri[0]) && !inOpen(tri[1]) && !inOpen(tri[2]);
    // Any other mode value selects nothing.
    return 0;
}

// The caller drops the outline edges first (their background join reads the vertices).
static void Turn(STL_OBJ* o, size_t t) {
    // Swapping B and C reverses the winding, and negating the stored normal keeps it with that
    // winding; turning twice gives back the triangle, which Reset relies on.
    std::swap(o->vertices[3 * t + 1], o->vertices[3 * t + 2]);
    NORMAL& n = o->normals[t];
    n.x = -n.x;
    n.y = -n.y;
    n.z = -n.z;
    // Per-vertex normals follow their corners only when the array reaches this triangle.
    if (o->vertexNormals.size() >= 3 * t + 3) std::swap(o->vertexNormals[3 * t + 1], o->vertexNormals[3 * t + 2]);
}

void RecomputeSTLFigures(STL_OBJ* obj) {
    const size_t n = obj->vertices.size() / 3;
    // Volume is summed only when the header says it was computed at load; otherwise it stays 0.
    const bool withVolume = STLVolumeComputed(obj->header);
    double area = 0.0, volume = 0.0;
    const VERTEX* v = obj->vertices.data();
    for (size_t t = 0; t < n; t++, v += 3) {
        area += double(area_triangle(&v[0].x));
        if (withVolume) volume += CalcTriVolume(v);
    }
    obj->area = float(area);
    obj->volume = float(volume);
}

int ApplyRemovals(STL_OBJ* o) {
    // Derived data is dropped before any triangle moves.
    ForgetDerivedData(&o->head);  // the arrays close up under the outline edges' join
    const size_t n = Triangles(o);
    const bool withVolume = STLVolumeComputed(o->header);
    // Vertex normals are closed up only when they exist for every counted triangle.
    const bool vnormals = o->vertexNormals.size() >= 3 * n;
    VERTEX* v = o->vertices.data();
    NORMAL* nm = o->normals.data();
    uint8_t* mk = o->marks.data();
    size_t kept = 0;
    bool inverted = false;
    double area = 0.0, volume = 0.0;
    // One pass: close up the arrays and sum the figures of what stays.
    for (size_t t = 0; t < n; t++) {
        // Survivors move down to slot kept in their old order; e.g. marks removed, kept, removed,
        // kept with n 4 move triangles 1 and 3 to 0 and 1, kept 2, removed 2.
        if (mk[t] & MARK_REMOVED) continue;
        if (kept != t) {
            v[3 * kept] = v[3 * t];
            v[3 * kept + 1] = v[3 * t + 1];
            v[3 * kept + 2] = v[3 * t + 2];
            nm[kept] = nm[t];
            if (vnormals)
                for (int k = 0; k < 3; k++) o->vertexNormals[3 * kept + k] = o->vertexNormals[3 * t + k];
        }
        // A surviving inverted triangle marks the object modified even when nothing is removed.
        inverted = inverted || (mk[t] & MARK_INVERTED);
        // Survivors lose their selected and blanked bits but keep the inverted bit.
        mk[kept] = uint8_t(mk[t] & ~(MARK_SELECTED | MARK_BLANKED));
        // Figures are summed from the moved copy at kept, after the move above.
        area += double(area_triangle(&v[3 * kept].x));
        if (withVolume) volume += CalcTriVolume(&v[3 * kept]);
        kept++;
    }
    const int removed = int(n - kept);
    // Resizing to kept also drops any entries past the counted triangles in the longer arrays.
    o->vertices.resize(3 * kept);
    o->normals.resize(kept);
    o->marks.resize(kept);
    if (vnormals) o->vertexNormals.resize(3 * kept);
    o->area = float(area);
    o->volume = float(volume);
    o->selectedCount = 0;
    // A last pick past the new end becomes -1; an index still in range is left as it is.
    if (o->lastPicked >= int32_t(kept)) o->lastPicked = -1;
    // Only an object whose geometry changed asks to be saved.
    if (removed > 0 || inverted) o->head.flags |= OBJF_MODIFIED;
    return removed;
}

void DocModifyTriangles(DOCUMENT* doc, const MARK_REGION* md, int op, int mode) {
    // A null document or an op outside MOD_REMOVE..MOD_APPLY does nothing.
    if (!doc || op < MOD_REMOVE || op > MOD_APPLY) return;
    // Apply does nothing unless a removal or inversion is pending.
    if (op == MOD_APPLY && !doc->marksPending) return;
    for (int i = 0; i < doc->objectCount; i++) {
        STL_OBJ* o = AsSTL(doc->objects[i]);
        if (!o) continue;
        const size_t n = Triangles(o);
        if (op == MOD_INVERT || op == MOD_RESET) ForgetDerivedData(&o->head);  // Turn writes vertices
        switch (op) {
        case MOD_REMOVE:
        case MOD_BLANK:
        case MOD_INVERT:
            for (size_t t = 0; t < n; t++) {
                // By pick, selectedCount counts down as triangles are taken, so the scan stops
                // once every picked triangle of this object is handled.
                if (mode == MOD_BY_PICK && o->selectedCount <= 0) break;
                uint8_t& m = o->marks[t];
                if (!MarkSelect(&m, &o->vertices[3 * t], md, mode)) continue;
                const bool blanked = (m & MARK_BLANKED) != 0;
                // Blanked triangles are never removed or inverted; Blank itself applies whether or
                // not the bit is set.
                if (op == MOD_REMOVE && !blanked) {
                    m |= MARK_REMOVED;
                    doc->marksPending = 1;
                } else if (op == MOD_BLANK) {
                    m |= MARK_BLANKED;
                } else if (op == MOD_INVERT && !blanked) {
                    // Toggling the bit with each turn keeps it set only after an odd number of
                    // turns, so inverting twice restores the triangle and clears the bit.
                    m ^= MARK_INVERTED;
                    Turn(o, t);
                    doc->marksPending = 1;
                }
                if (mode == MOD_BY_PICK && o->selectedCount > 0) o->selectedCount--;
            }
            break;
        case MOD_UNBLANK:
            // Unblank clears the selection of every triangle as well.
            for (size_t t = 0; t < n; t++) o->marks[t] = uint8_t(o->marks[t] & ~(MARK_SELECTED | MARK_BLANKED));
            o->selectedCount = 0;
            break;
        case MOD_RESET:
            for (size_t t = 0; t < n; t++) {
                uint8_t& m = o->marks[t];
                // Each inverted triangle is turned back before its bits are cleared, so the
                // winding returns to what it was before the inversions.
                if (m & MARK_INVERTED) Turn(o, t);
                m = uint8_t(m & ~(MARK_SELECTED | MARK_REMOVED | MARK_BLANKED | MARK_INVERTED));
            }
            o->selectedCount = 0;
            break;
        case MOD_APPLY: ApplyRemovals(o); break;
        default: break;
        }
    }
    // After Reset or Apply no removal or inversion waits any more.
    if (op == MOD_RESET || op == MOD_APPLY) doc->marksPending = 0;
    uint32_t what = DOC_CHANGED_MARKS;
    // Invert, Reset and Apply report a geometry change even when no triangle was turned or
    // dropped; Remove, Blank and Unblank change marks only.
    if (op == MOD_INVERT || op == MOD_RESET || op == MOD_APPLY) what |= DOC_CHANGED_GEOMETRY;
    // Bounds are recomputed only after Apply, the only op that drops vertices.
    if (op == MOD_APPLY) DocUpdateBounds(doc);
    DocChanged(doc, what);
}

