// measure.cpp - picked distances and angles (measure.h).
#include "document/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "base/tkerrors.h"
#include "document/xform.h"
#include "formats/stlobj.h"
#include "mesh/bvh.h"
#include "mesh/thickness.h"

namespace {

// Removed and blanked facets are left out of the facet trees, so a pick passes through them to
// what lies behind.
constexpr uint8_t MEASURE_SKIP = MARK_REMOVED | MARK_BLANKED;  // facets a pick passes through

// The walk runs from the end so an erase never shifts an entry not yet visited; a null object
// drops every tree, otherwise only that object's.
void DropTrees(DOC_MEASURE* m, const OBJ_HEADER* only) {
    auto& t = m->trees;
    for (size_t i = t.size(); i-- > 0;)
        if (!only || t[i].first == only) {
            FreeMeshBvh(t[i].second);
            t.erase(t.begin() + long(i));
        }
}

// Looks the tree up by header and builds it on a miss; when it cannot be stored it is freed and
// null returned, and the pick then skips the object.
const MESH_BVH* TreeOf(DOC_MEASURE* m, const STL_OBJ* obj) {
    for (const auto& t : m->trees)
        if (t.first == &obj->head) return t.second;
    MESH_BVH* b = NewMeshBvhOfObject(obj, MEASURE_SKIP);
    if (!b) return nullptr;
    try {
        m->trees.emplace_back(&obj->head, b);
    } catch (const std::bad_alloc&) {
        FreeMeshBvh(b);
        return nullptr;
    }
    return b;
}

// p * m (row vector, the document's convention).
void Xform(const float m[4][4], const float p[3], float out[3]) {
    // Row vector times matrix: row 3 holds the translation, added for points.
    for (int k = 0; k < 3; k++) out[k] = m[0][k] * p[0] + m[1][k] * p[1] + m[2][k] * p[2] + m[3][k];
}
void XformDir(const float m[4][4], const float d[3], float out[3]) {
    // Directions leave out row 3, so the translation does not move them.
    for (int k = 0; k < 3; k++) out[k] = m[0][k] * d[0] + m[1][k] * d[1] + m[2][k] * d[2];
}

// The inverse of an affine matrix; false when it is singular (a scale of 0).
bool Invert(const float m[4][4], float inv[4][4]) {
    // The upper 3x3 part is inverted through its cofactors; the translation row is worked out
    // separately below.
    const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0],
                 h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // The negated test also rejects a NaN determinant, which compares false with everything.
    if (!(std::fabs(det) > 1e-30) || !std::isfinite(det)) return false;
    // Each entry is a cofactor divided by the determinant, laid out transposed (the adjugate).
    const double r[3][3] = {{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
                            {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
                            {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
    for (int row = 0; row < 3; row++) {
        for (int k = 0; k < 3; k++) inv[row][k] = float(r[row][k]);
        inv[row][3] = 0.0f;
    }
    // The inverse translation is minus the translation times the inverted 3x3; e.g. identity with
    // translation (5,0,0) gives (-5,0,0).
    for (int k = 0; k < 3; k++)
        inv[3][k] = float(-(m[3][0] * r[0][k] + m[3][1] * r[1][k] + m[3][2] * r[2][k]));
    inv[3][3] = 1.0f;
    return true;
}

const STL_OBJ* StlOf(const DOCUMENT* doc, const OBJ_HEADER* obj) {
    // The pointer is first checked to be one of the document's current objects, so a pick on an
    // object that has left yields null and is not read.
    if (!obj || DocIndexOf(doc, obj) < 0) return nullptr;
    return AsSTL(const_cast<OBJ_HEADER*>(obj));
}

// The facet's corners in scene coordinates; false when the pick is not on the object.
bool SceneCorners(const DOCUMENT* doc, const MEASURE_POINT& p, float c[3][3]) {
    const STL_OBJ* s = StlOf(doc, p.obj);
    // The facet index is checked against the current count, so a pick past the end after Apply
    // fails here.
    if (!s || p.facet < 0 || p.facet >= s->triangleCount()) return false;
    float m[4][4];
    ObjectMatrix(doc, p.obj, m);
    for (int k = 0; k < 3; k++) {
        const VERTEX& v = s->vertices[3 * size_t(p.facet) + size_t(k)];
        const float q[3] = {v.x, v.y, v.z};
        Xform(m, q, c[k]);
    }
    return true;
}

float Dist(const float a[3], const float b[3]) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The unit normal of the facet's winding in scene coordinates (zero when degenerate).
void SceneNormal(const float c[3][3], double n[3]) {
    // Edges run from corner 0 to corners 1 and 2; their cross product points along the winding's
    // normal.
    const double e[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const double g[3] = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    n[0] = e[1] * g[2] - e[2] * g[1], n[1] = e[2] * g[0] - e[0] * g[2], n[2] = e[0] * g[1] - e[1] * g[0];
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A degenerate facet leaves the zero vector, whose dot product is 0, so MeasureCompute then
    // reports 90 degrees.
    if (l > 0) n[0] /= l, n[1] /= l, n[2] /= l;
}

// Moves the face pick p (at scene point at) to a corner or edge within radius.
void Snap(const float c[3][3], const float at[3], float radius, MEASURE_POINT* p) {
    // Barycentric (u, v) of corners 0, 1 and 2, matching MeasurePointScene's weights 1-u-v, u and
    // v.
    static const float corner[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    int best = -1;
    float bestD = radius;
    for (int k = 0; k < 3; k++) {
        const float d = Dist(c[k], at);
        // A corner exactly at the radius still snaps, and later corners win ties; any corner
        // within reach takes precedence over every edge.
        if (d <= bestD) best = k, bestD = d;
    }
    if (best >= 0) {
        p->u = corner[best][0], p->v = corner[best][1], p->snap = MEASURE_SNAP_VERTEX;
        return;
    }
    float bestS = 0.0f;
    bestD = radius;
    for (int k = 0; k < 3; k++) {
        const float* a = c[k];
        const float* b = c[(k + 1) % 3];
        const float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float len2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        // Zero-length edges are skipped, which also avoids dividing by zero below.
        if (!(len2 > 0.0f)) continue;
        // s is the projection onto edge a to b, clamped to [0,1]; e.g. a (0,0,0), b (2,0,0), at
        // (3,1,0) gives 1.5, clamped to 1, so q is b.
        float s = ((at[0] - a[0]) * e[0] + (at[1] - a[1]) * e[1] + (at[2] - a[2]) * e[2]) / len2;
        s = std::min(1.0f, std::max(0.0f, s));
        const float q[3] = {a[0] + s * e[0], a[1] + s * e[1], a[2] + s * e[2]};
        const float d = Dist(q, at);
        if (d <= bestD) best = k, bestD = d, bestS = s;
    }
    // Nothing within the radius: the face point is kept.
    if (best < 0) return;
    float w[3] = {0, 0, 0};
    // The edge's two corners share the weight; e.g. best 2 (edge from corner 2 to 0) and s 0.25
    // give w (0.25, 0, 0.75), so u 0, v 0.75.
    w[best] = 1.0f - bestS;
    w[(best + 1) % 3] = bestS;
    p->u = w[1], p->v = w[2], p->snap = MEASURE_SNAP_EDGE;
}

// Every state change in this file reports only a change of look.
void Changed(DOCUMENT* doc) { DocChanged(doc, DOC_CHANGED_LOOK); }

}  // namespace

// [SECTION] The record
DOC_MEASURE* DocMeasure(DOCUMENT* doc) {
    if (!doc) return nullptr;
    // Made on first use; on failure the lack of memory is reported, null is returned, and the next
    // call tries again.
    if (!doc->measure) {
        doc->measure = new (std::nothrow) DOC_MEASURE();
        if (!doc->measure) EMF_REPORT(ERR_VIEW_NOMEM, "measure");
    }
    return doc->measure;
}

void FreeDocMeasure(DOCUMENT* doc) {
    if (!doc || !doc->measure) return;
    // The record owns its trees, so they are freed before the record is deleted.
    DropTrees(doc->measure, nullptr);
    delete doc->measure;
    doc->measure = nullptr;
}

void MeasureDocChanged(DOCUMENT* doc, uint32_t what) {
    DOC_MEASURE* m = doc ? doc->measure : nullptr;
    if (!m) return;
    // Trees leave out removed and blanked facets, so a change of marks or geometry drops them all;
    // TreeOf rebuilds each on its next use.
    if (what & (DOC_CHANGED_GEOMETRY | DOC_CHANGED_MARKS)) DropTrees(m, nullptr);
    // Wall thickness is measured through the object matrix, so transforms and object-list changes
    // drop it too.
    if (what & (DOC_CHANGED_GEOMETRY | DOC_CHANGED_MARKS | DOC_CHANGED_TRANSFORM | DOC_CHANGED_OBJECTS))
        m->walls.clear();
    // Only a change of the object list can leave pointers to objects that are gone.
    if (!(what & DOC_CHANGED_OBJECTS)) return;
    auto gone = [doc](const MEASURE_POINT& p) { return p.obj && DocIndexOf(doc, p.obj) < 0; };
    for (size_t i = m->trees.size(); i-- > 0;)
        if (DocIndexOf(doc, m->trees[i].first) < 0) DropTrees(m, m->trees[i].first);
    // Measurements with either end on an object that has left are erased; those on changed
    // geometry stay and may turn invalid through the facet check.
    m->items.erase(std::remove_if(m->items.begin(), m->items.end(),
                                  [&](const MEASURE_ITEM& it) { return gone(it.a) || gone(it.b); }),
                   m->items.end());
    if (gone(m->first)) m->first = MEASURE_POINT{};
    if (gone(m->hover)) m->hover = MEASURE_POINT{}, m->hoverShown = 0;
}

// [SECTION] Picking
bool MeasurePick(DOCUMENT* doc, const float origin[3], const float dir[3], float snapRadius, MEASURE_POINT* out) {
    // best starts with a null object, so no hit at all returns false.
    MEASURE_POINT best{};
    DOC_MEASURE* m = DocMeasure(doc);
    // bestT shrinks with each hit and is passed as the upper limit of the next cast, so a later
    // object reports only a nearer hit.
    float bestT = INFINITY;
    for (int i = 0; m && i < doc->objectCount; i++) {
        const STL_OBJ* s = AsSTL(doc->objects[i]);
        if (!s || s->triangleCount() == 0) continue;
        float mat[4][4], inv[4][4];
        ObjectMatrix(doc, &s->head, mat);
        // An object whose matrix cannot be inverted (a scale of 0) cannot be hit.
        if (!Invert(mat, inv)) continue;
        float o[3], d[3];
        Xform(inv, origin, o);
        XformDir(inv, dir, d);
        const MESH_BVH* tree = TreeOf(m, s);
        MESH_HIT hit;
        // Scene and object rays share their parameter: the matrix is affine.
        if (tree && MeshBvhRayCast(tree, o, d, 0.0f, bestT, -1, &hit)) {
            bestT = hit.t;
            best = MEASURE_POINT{doc->objects[i], hit.facet, hit.u, hit.v, MEASURE_SNAP_FACE};
        }
    }
    if (best.obj) {
        float c[3][3];
        if (SceneCorners(doc, best, c)) {
            // The hit point is rebuilt in scene coordinates from bestT, so the snap radius is in
            // scene units like the corners.
            const float at[3] = {origin[0] + bestT * dir[0], origin[1] + bestT * dir[1], origin[2] + bestT * dir[2]};
            Snap(c, at, snapRadius, &best);
        }
    }
    if (out) *out = best;
    return best.obj != nullptr;
}

bool MeasurePointScene(const DOCUMENT* doc, const MEASURE_POINT& p, float out[3]) {
    float c[3][3];
    if (!SceneCorners(doc, p, c)) return false;
    // Weights 1-u-v, u and v for corners 0, 1 and 2; e.g. u 0.25, v 0.25 weight corner 0 by 0.5.
    const float w0 = 1.0f - p.u - p.v;
    for (int k = 0; k < 3; k++) out[k] = w0 * c[0][k] + p.u * c[1][k] + p.v * c[2][k];
    return true;
}

void MeasureSetHover(DOCUMENT* doc, const MEASURE_POINT& p) {
    DOC_MEASURE* m = DocMeasure(doc);
    if (!m) return;
    // All fields but snap are compared; a call with the same candidate changes nothing shown and
    // sends no notice.
    const bool same = m->hoverShown == (p.obj != nullptr) && m->hover.obj == p.obj && m->hover.facet == p.facet &&
                      m->hover.u == p.u && m->hover.v == p.v;
    m->hover = p;
    m->hoverShown = p.obj != nullptr;
    if (!same) Changed(doc);
}

int MeasureAddPick(DOCUMENT* doc, const MEASURE_POINT& p) {
    DOC_MEASURE* m = DocMeasure(doc);
    if (!m || !p.obj) return 0;
    int added = 0;
    // A held first pick is cleared after the second even when storing the measurement fails.
    if (!m->first.obj) {
        m->first = p;
    } else {
        try {
            m->items.push_back(MEASURE_ITEM{m->mode, m->first, p});
            added = 1;
        } catch (const std::bad_alloc&) {
            EMF_REPORT(ERR_VIEW_NOMEM, "measure");
        }
        m->first = MEASURE_POINT{};
    }
    Changed(doc);
    return added;
}

void MeasureSetMode(DOCUMENT* doc, int mode) {
    DOC_MEASURE* m = DocMeasure(doc);
    if (!m) return;
    // Any mode other than faces becomes points; a held first pick is dropped.
    m->mode = int8_t(mode == MEASURE_FACES ? MEASURE_FACES : MEASURE_POINTS);
    m->first = MEASURE_POINT{};
    Changed(doc);
}

void MeasureSetActive(DOCUMENT* doc, int active) {
    DOC_MEASURE* m = DocMeasure(doc);
    if (!m) return;
    m->active = int8_t(active != 0);
    // The trees now, so that the first pick does not wait for its part's tree.
    for (int i = 0; active && i < doc->objectCount; i++)
        if (const STL_OBJ* s = AsSTL(doc->objects[i])) TreeOf(m, s);
    // Off frees every tree; they are built again the next time picking is turned on.
    if (!active) {
        m->first = MEASURE_POINT{};
        m->hover = MEASURE_POINT{};
        m->hoverShown = 0;
        DropTrees(m, nullptr);
    }
    Changed(doc);
}

void MeasureClear(DOCUMENT* doc) {
    DOC_MEASURE* m = DocMeasure(doc);
    if (!m) return;
    m->items.clear();
    m->first = MEASURE_POINT{};
    Changed(doc);
}

// [SECTION] Wall thickness
int MeasureShowWalls(DOCUMENT* doc, int on, float minimum, int threads) {
    DOC_MEASURE* m = DocMeasure(doc);
    if (!m) return 1;
    // The settings are stored even when off, and off keeps the thickness already worked out.
    m->wallsShown = int8_t(on != 0);
    m->wallMin = minimum;
    int rc = 0;
    for (int i = 0; on && i < doc->objectCount; i++) {
        const STL_OBJ* s = AsSTL(doc->objects[i]);
        if (!s) continue;
        bool have = false;
        // Objects already measured are skipped, so only the ones whose walls were dropped or never
        // made are worked out.
        for (const MEASURE_WALLS& w : m->walls) have = have || w.obj == &s->head;
        if (have) continue;
        try {
            // Measured as the part stands: a pending scale changes its walls.
            float mat[4][4];
            ObjectMatrix(doc, &s->head, mat);
            // The vertices are copied through the object matrix, so the thickness is in scene
            // units.
            std::vector<VERTEX> v(s->vertices.size());
            for (size_t k = 0; k < v.size(); k++) {
                const float p[3] = {s->vertices[k].x, s->vertices[k].y, s->vertices[k].z};
                float q[3];
                Xform(mat, p, q);
                v[k] = VERTEX{q[0], q[1], q[2]};
            }
            MEASURE_WALLS w{&s->head, {}};
            // A failing object sets the return to 1 and gets no entry, so a later call tries it
            // again; the other objects are still measured.
            if (MeshThickness(v.data(), s->triangleCount(), s->marks.data(), s->marks.size(), threads, &w.thickness) != 0) {
                rc = 1;
                continue;
            }
            // The entry is stored only after success; a lack of memory here is caught below like
            // one in the copy.
            m->walls.push_back(std::move(w));
        } catch (const std::bad_alloc&) {
            EMF_REPORT(ERR_VIEW_NOMEM, "wall thickness");
            rc = 1;
        }
    }
    Changed(doc);
    return rc;
}

void MeasureThinSummary(const DOCUMENT* doc, int64_t* facets, float* thinnest) {
    int64_t n = 0;
    // least starts at MESH_NO_WALL, which is what is returned when no walls are held.
    float least = MESH_NO_WALL;
    const DOC_MEASURE* m = doc ? doc->measure : nullptr;
    for (size_t i = 0; m && i < m->walls.size(); i++) {
        // Walls of objects that have left the document are skipped.
        if (DocIndexOf(doc, m->walls[i].obj) < 0) continue;
        for (float t : m->walls[i].thickness) {
            n += t < m->wallMin;
            least = std::min(least, t);
        }
    }
    if (facets) *facets = n;
    if (thinnest) *thinnest = least;
}

// [SECTION] Figures
MEASURE_RESULT MeasureCompute(const DOCUMENT* doc, const MEASURE_ITEM& item) {
    MEASURE_RESULT r{};
    // r is zero-filled, so a pick no longer on its object leaves valid false.
    if (!MeasurePointScene(doc, item.a, r.a) || !MeasurePointScene(doc, item.b, r.b)) return r;
    r.valid = true;
    for (int k = 0; k < 3; k++) r.d[k] = r.b[k] - r.a[k];
    r.distance = Dist(r.a, r.b);
    if (item.kind != MEASURE_FACES) return r;
    float ca[3][3], cb[3][3];
    // The same checks already passed in MeasurePointScene, so the results are not tested again.
    SceneCorners(doc, item.a, ca);
    SceneCorners(doc, item.b, cb);
    double na[3], nb[3];
    SceneNormal(ca, na);
    SceneNormal(cb, nb);
    // The dot product is clamped to [-1,1] so rounding cannot make acos return NaN.
    const double dot = std::max(-1.0, std::min(1.0, na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2]));
    // E.g. normals (0,0,1) and (0,0,-1) give dot -1 and 180 degrees: opposed faces count as
    // parallel.
    r.angle = float(std::acos(dot) * 180.0 / M_PI);
    r.parallel = r.angle <= MEASURE_PARALLEL_DEG || r.angle >= 180.0f - MEASURE_PARALLEL_DEG;
    // When parallel, distance becomes the separation along a's normal: d (3,4,5) with normal
    // (0,0,1) gives 5 rather than about 7.07.
    if (r.parallel) r.distance = float(std::fabs(r.d[0] * na[0] + r.d[1] * na[1] + r.d[2] * na[2]));
    return r;
}

std::string MeasureLine(const MEASURE_RESULT& r, int kind, float mmPerUnit) {
    // A measurement whose pick is gone is listed, not dropped.
    if (!r.valid) return "not on its part any more";
    char buf[256];
    // Scene units become millimetres through mmPerUnit and inches through MM_PER_INCH.
    const float mm = mmPerUnit;
    if (kind == MEASURE_FACES) {
        // Face pairs that are not parallel show only their angle.
        if (r.parallel)
            snprintf(buf, sizeof buf, "angle %.2f deg, parallel, distance %.4f mm (%.4f in)", double(r.angle),
                     double(r.distance * mm), double(r.distance * mm / MM_PER_INCH));
        else
            snprintf(buf, sizeof buf, "angle %.2f deg", double(r.angle));
        return buf;
    }
    snprintf(buf, sizeof buf, "distance %.4f mm (%.4f in), dX %.4f dY %.4f dZ %.4f mm (%.4f %.4f %.4f in)",
             double(r.distance * mm), double(r.distance * mm / MM_PER_INCH), double(r.d[0] * mm), double(r.d[1] * mm),
             double(r.d[2] * mm), double(r.d[0] * mm / MM_PER_INCH), double(r.d[1] * mm / MM_PER_INCH),
             double(r.d[2] * mm / MM_PER_INCH));
    return buf;
}

std::string MeasureLabel(const MEASURE_RESULT& r, int kind, float mmPerUnit) {
    // An invalid measurement gets no label.
    if (!r.valid) return "";
    char buf[64];
    // Non-parallel faces are labelled by angle; points and parallel faces by distance.
    if (kind == MEASURE_FACES && !r.parallel) snprintf(buf, sizeof buf, "%.2f deg", double(r.angle));
    else snprintf(buf, sizeof buf, "%.4f mm", double(r.distance * mmPerUnit));
    return buf;
}
