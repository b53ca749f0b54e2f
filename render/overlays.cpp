// overlays.cpp - the section plane, vents and drains, and defect marks over the scene.
#include "render/overlays.h"

#include <algorithm>
#include <cmath>

#include "document/drains.h"
#include "mesh/mesh.h"
#include "platform/gfx.h"
#include "render/refgeom.h"
#include "toolkit/colors.h"

// [SECTION] Section plane
static float Lo(float mn, float mx, float s) { return mn - (s - (mx - mn)) / 2; }
static float Hi(float mn, float mx, float s) { return mx + (s - (mx - mn)) / 2; }

void CSectPlane(char axis, const EXTENTS* e, float level, int lines, bool solid, CSECT_PLANE* out) {
    out->lines.clear();
    const float s = 1.1f * GetExtentsRange(e);
    const float mn[3] = {e->xmin, e->ymin, e->zmin}, mx[3] = {e->xmax, e->ymax, e->zmax};
    const int a = axis == 'x' ? 0 : axis == 'y' ? 1 : 2;
    const int u = a == 0 ? 1 : 0, v = a == 2 ? 1 : 2;  // (y, z) for x, (x, z) for y, (x, y) for z
    const float lu = Lo(mn[u], mx[u], s), hu = Hi(mn[u], mx[u], s);
    const float lv = Lo(mn[v], mx[v], s), hv = Hi(mn[v], mx[v], s);
    auto put = [&](float* p, float pu, float pv) {
        p[a] = level;
        p[u] = pu;
        p[v] = pv;
    };
    put(out->corner[0], lu, lv);
    put(out->corner[1], hu, lv);
    put(out->corner[2], hu, hv);
    put(out->corner[3], lu, hv);
    if (solid) return;
    if (lines < 1) lines = 1;
    // Stepped by count rather than by adding the step, so float rounding cannot add
    // or drop a line at the far edge; the condition is the same "while below hi".
    const float su = (hu - lu) / float(lines + 1), sv = (hv - lv) / float(lines + 1);
    std::array<float, 6> seg;
    for (int i = 0; su > 0 && i <= lines + 1; i++) {
        const float pu = lu + float(i) * su;
        if (!(pu < hu)) break;
        put(&seg[0], pu, lv);
        put(&seg[3], pu, hv);
        out->lines.push_back(seg);
    }
    for (int i = 0; sv > 0 && i <= lines + 1; i++) {
        const float pv = lv + float(i) * sv;
        if (!(pv < hv)) break;
        put(&seg[0], lu, pv);
        put(&seg[3], hu, pv);
        out->lines.push_back(seg);
    }
}

void DrawSectionPlane(const DOC_SECTION* s, const EXTENTS* e) {
    if (!s || !e || !s->shown) return;
    const bool solid = s->solid != 0;
    CSECT_PLANE plane;
    CSectPlane(s->axis, e, s->level, s->lines, solid, &plane);
    gfx_lmbind(GFX_LMODEL, 0);  // the plane is drawn unlit
    if (solid) {
        SETcolor(SectionPlaneColor.r, SectionPlaneColor.g, SectionPlaneColor.b, 1);
        gfx_polf(4, plane.corner);
        return;
    }
    SETcolorPacked(SYSCLR[7], 2);  // the grid in the dialog text colour
    gfx_bgnline();
    for (int i = 0; i < 5; i++) gfx_v3f(plane.corner[i % 4]);
    gfx_endline();
    for (const auto& l : plane.lines) {
        gfx_bgnline();
        gfx_v3f(&l[0]);
        gfx_v3f(&l[3]);
        gfx_endline();
    }
}

// [SECTION] Vents and drains

static void Env_Override_SETcolor(uint32_t packed, int mode) { SETcolorPacked(EnvOverrideColor(int(packed)), mode); }

static void DrawCircle(const drain* d) {
    if (d->picked) SETcolorPacked(0xffffff, 1);
    else Env_Override_SETcolor(d->nz > 0 ? VENT_COLOR : DRAIN_COLOR, 1);
    VERTEX pts[VENT_CIRCLE_POINTS];
    const VERTEX c{d->x, d->y, d->z}, n{d->nx, d->ny, d->nz};
    get_circle_segment_list(&c, &n, d->radius, VENT_CIRCLE_POINTS, pts);
    gfx_polf(VENT_CIRCLE_POINTS, reinterpret_cast<const float(*)[3]>(pts));
}

void DrawDrainOpenings(VIEW_DATA* vd, STL_OBJ* obj) {
    if (vd->drainView.shown && obj) {
        gfx_lmbind(GFX_LMODEL, 0);
        for (const drain* d = obj->drains; d; d = d->next) DrawCircle(d);
    }
    vd->displayFlags &= ~uint32_t(DF_HOLES_ONLY);
}

void DrawDrainTriangles(VIEW_DATA* vd, STL_OBJ* obj) {
    const bool up = vd->drainView.upFacing != 0, down = vd->drainView.downFacing != 0;
    if (!obj || (!up && !down)) return;
    gfx_lmbind(GFX_LMODEL, 0);
    const size_t n = std::min(obj->vertices.size() / 3, obj->normals.size());
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 0 ? !up : !down) continue;
        Env_Override_SETcolor(pass == 0 ? VENT_COLOR : DRAIN_COLOR, 2);
        // The openings' own horizontal test (document/drains.h).
        bool (*const faces)(float) = pass == 0 ? FacesUp : FacesDown;
        for (size_t t = 0; t < n; t++) {
            if (faces(obj->normals[t].z))
                gfx_poly(3, reinterpret_cast<const float(*)[3]>(&obj->vertices[3 * t]));
        }
    }
}

void DrawDrainPickNames(const drain* list) {
    short i = 0;
    for (const drain* d = list; d; d = d->next, i++) {
        gfx_loadname(i);
        const float r = d->radius;
        const float sq[4][3] = {{d->x - r, d->y - r, d->z}, {d->x + r, d->y - r, d->z},
                                {d->x + r, d->y + r, d->z}, {d->x - r, d->y + r, d->z}};
        gfx_polf(4, sq);
    }
}

// [SECTION] Defect marks
const VIEW_COLOR DefectItemColor = {255, 40, 150, "DefectItem"};
const VIEW_COLOR DefectKindColor = {150, 90, 255, "DefectKind"};

static bool Finite(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

static void Segment(const VERTEX& a, const VERTEX& b) {
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    if (!Finite(pa) || !Finite(pb)) return;
    gfx_bgnline();
    gfx_v3f(pa);
    gfx_v3f(pb);
    gfx_endline();
}

static void Facet(const STL_OBJ* obj, int t, bool fill) {
    if (t < 0 || size_t(3 * t + 2) >= obj->vertices.size()) return;
    float v[3][3];
    for (int k = 0; k < 3; k++) {
        const VERTEX& c = obj->vertices[size_t(3 * t + k)];
        v[k][0] = c.x, v[k][1] = c.y, v[k][2] = c.z;
        if (!Finite(v[k])) return;
    }
    if (fill) gfx_polf(3, v);
    gfx_poly(3, v);
}

static void DrawItem(const STL_OBJ* obj, int kind, const MESH_ITEM& it, bool shown) {
    const bool edge = kind <= MESH_FLIPPED_EDGES;
    if (edge) {
        if (shown) {
            gfx_linewidth(1);
            Facet(obj, it.facet, false);
            Facet(obj, it.other, false);
        }
        gfx_linewidth(shown ? 4 : 2);
        Segment(it.a, it.b);
    } else {
        gfx_linewidth(shown ? 3 : 1);
        Facet(obj, it.facet, shown);
        // The partner: the earlier equal facet, the crossing facet, the other shell's
        // first facet (filled too, so that both ends of the pair stand out).
        if (kind == MESH_DUPLICATE_FACETS && shown) Facet(obj, it.other, false);
        if (kind == MESH_INTERSECTING_FACETS || kind == MESH_OVERLAPPING_SHELLS) Facet(obj, it.other, shown);
    }
}

void DrawDefectMarks(VIEW_DATA* vd, OBJ_HEADER* obj) {
    const DOC_DEFECT_MARKS* m = vd ? &vd->defectMarks : nullptr;
    if (!m || !obj || obj != m->obj || obj->kind != OBJ_STL || !m->places) return;
    const MESH_LIST* l = m->places;
    if (l->items.empty() || m->shownIndex < 0 || size_t(m->shownIndex) >= l->items.size()) return;
    const STL_OBJ* stl = AsSTL(obj);
    SETcolor(DefectKindColor.r, DefectKindColor.g, DefectKindColor.b, 1);
    for (size_t i = 0; i < l->items.size(); i++)
        if (int(i) != m->shownIndex) DrawItem(stl, m->kind, l->items[i], false);
    SETcolor(DefectItemColor.r, DefectItemColor.g, DefectItemColor.b, 1);
    DrawItem(stl, m->kind, l->items[size_t(m->shownIndex)], true);
}
