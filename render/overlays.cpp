// overlays.cpp - the section plane, vents and drains, defect marks and measurements over
// the scene.
#include "render/overlays.h"

#include <algorithm>
#include <cmath>

#include "base/machine.h"
#include "document/drains.h"
#include "document/measure.h"
#include "document/xform.h"
#include "mesh/mesh.h"
#include "platform/gfx.h"
#include "mesh/thickness.h"
#include "render/drawview.h"
#include "render/refgeom.h"
#include "toolkit/colors.h"
#include "toolkit/window.h"

// [SECTION] Section plane
static float Lo(float mn, float mx, float s) { return mn - (s - (mx - mn)) / 2; }
// Together with Lo it widens [mn, mx] evenly on both sides to length s: for mn 0, mx 10 and s 22
// the range becomes -6 to 16. An s below mx - mn narrows it the same way.
static float Hi(float mn, float mx, float s) { return mx + (s - (mx - mn)) / 2; }

void CSectPlane(char axis, const EXTENTS* e, float level, int lines, bool solid, CSECT_PLANE* out) {
    // Cleared first so that reusing a CSECT_PLANE does not pile up the grids of earlier calls.
    out->lines.clear();
    // One side length serves both in-plane axes, so the plane is square whatever the extents'
    // proportions.
    const float s = 1.1f * GetExtentsRange(e);
    const float mn[3] = {e->xmin, e->ymin, e->zmin}, mx[3] = {e->xmax, e->ymax, e->zmax};
    // Any axis letter other than 'x' or 'y' falls through to z.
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
    // A solid plane leaves lines empty; only the corners are used.
    if (solid) return;
    // Fewer than one line would give a step count of zero or less, so it is raised to one.
    if (lines < 1) lines = 1;
    // Stepped by count rather than by adding the step, so float rounding cannot add
    // or drop a line at the far edge; the condition is the same "while below hi".
    const float su = (hu - lu) / float(lines + 1), sv = (hv - lv) / float(lines + 1);
    std::array<float, 6> seg;
    // When su is not positive (degenerate extents or a NaN), the loop draws nothing. The i bound
    // caps it at lines + 2 passes even if rounding keeps pu below hu.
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

// Draws nothing unless both records are given and the section is shown. The solid form is a filled
// quad; the grid form is the closed outline plus each grid segment.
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
    // Five vertices: corners 0 to 3 and then corner 0 again to close the outline.
    for (int i = 0; i < 5; i++) gfx_v3f(plane.corner[i % 4]);
    gfx_endline();
    // Each segment gets its own line strip, so separate segments are never joined.
    for (const auto& l : plane.lines) {
        gfx_bgnline();
        gfx_v3f(&l[0]);
        gfx_v3f(&l[3]);
        gfx_endline();
    }
}

// [SECTION] Vents and drains

static void Env_Override_SETcolor(uint32_t packed, int mode) { SETcolorPacked(EnvOverrideColor(int(packed)), mode); }

// A picked opening is white. Otherwise its colour depends on the sign of its normal's z: positive
// gives the vent colour, zero or negative the drain colour, passed through EnvOverrideColor. The
// disc lies in the plane of the normal.
static void DrawCircle(const drain* d) {
    if (d->picked) SETcolorPacked(0xffffff, 1);
    else Env_Override_SETcolor(d->nz > 0 ? VENT_COLOR : DRAIN_COLOR, 1);
    VERTEX pts[VENT_CIRCLE_POINTS];
    const VERTEX c{d->x, d->y, d->z}, n{d->nx, d->ny, d->nz};
    get_circle_segment_list(&c, &n, d->radius, VENT_CIRCLE_POINTS, pts);
    // The cast relies on VERTEX being three packed floats.
    gfx_polf(VENT_CIRCLE_POINTS, reinterpret_cast<const float(*)[3]>(pts));
}

// DF_HOLES_ONLY is cleared on every call, whether or not anything was drawn, so the flag holds for
// one draw only.
void DrawDrainOpenings(VIEW_DATA* vd, STL_OBJ* obj) {
    if (vd->drainView.shown && obj) {
        gfx_lmbind(GFX_LMODEL, 0);
        for (const drain* d = obj->drains; d; d = d->next) DrawCircle(d);
    }
    vd->displayFlags &= ~uint32_t(DF_HOLES_ONLY);
}

// Outlines, without filling, every triangle whose normal passes the up test (vent colour, pass 0)
// or the down test (drain colour, pass 1), each only when its view switch is on.
void DrawDrainTriangles(VIEW_DATA* vd, STL_OBJ* obj) {
    const bool up = vd->drainView.upFacing != 0, down = vd->drainView.downFacing != 0;
    if (!obj || (!up && !down)) return;
    gfx_lmbind(GFX_LMODEL, 0);
    // Bounded by both arrays: 30 vertices and 8 normals give 8 triangles, so neither array is read
    // past its end.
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

// Gives each opening, in list order from 0, a pick name and an axis-aligned square of side 2 *
// radius at its z, whatever its normal. A hit name i therefore means the i-th opening of the list.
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
    // A segment with any non-finite coordinate is skipped rather than sent to the graphics side.
    if (!Finite(pa) || !Finite(pb)) return;
    gfx_bgnline();
    gfx_v3f(pa);
    gfx_v3f(pb);
    gfx_endline();
}

// Draws facet t from its three consecutive vertices: filled when fill is set, and always outlined
// on top.
static void Facet(const STL_OBJ* obj, int t, bool fill) {
    // Rejects negative indices and facets past the array: with 9 vertices, t 2 reads 6 to 8, while
    // t 3 would need index 11 and is skipped.
    if (t < 0 || size_t(3 * t + 2) >= obj->vertices.size()) return;
    float v[3][3];
    for (int k = 0; k < 3; k++) {
        const VERTEX& c = obj->vertices[size_t(3 * t + k)];
        v[k][0] = c.x, v[k][1] = c.y, v[k][2] = c.z;
        // One non-finite corner drops the whole facet, including any fill.
        if (!Finite(v[k])) return;
    }
    if (fill) gfx_polf(3, v);
    gfx_poly(3, v);
}

// Kinds up to MESH_FLIPPED_EDGES are edge defects, drawn as the segment a to b. For the shown item
// the segment also gets thin outlines of its two facets. Other kinds draw their facet, filled and
// wider when shown.
static void DrawItem(const STL_OBJ* obj, int kind, const MESH_ITEM& it, bool shown) {
    const bool edge = kind <= MESH_FLIPPED_EDGES;
    if (edge) {
        if (shown) {
            gfx_linewidth(1);
            Facet(obj, it.facet, false);
            Facet(obj, it.other, false);
        }
        // Set after the facet outlines, so the edge itself comes out thicker than they are: 4 when
        // shown, 2 otherwise.
        gfx_linewidth(shown ? 4 : 2);
        Segment(it.a, it.b);
    } else {
        gfx_linewidth(shown ? 3 : 1);
        Facet(obj, it.facet, shown);
        // The partner: the earlier equal facet, the crossing facet, the other shell's
        // first facet (filled too, so that both ends of the pair stand out).
        if (kind == MESH_DUPLICATE_FACETS && shown) Facet(obj, it.other, false);
        // These partners are drawn even for items not shown, and filled exactly when the facet
        // itself is.
        if (kind == MESH_INTERSECTING_FACETS || kind == MESH_OVERLAPPING_SHELLS) Facet(obj, it.other, shown);
    }
}

// Acts only on the STL object the marks were found on, and only while shownIndex lies inside the
// list. Every other item is drawn first in the kind colour; the shown item comes last, in the item
// colour and heavier lines.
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

// [SECTION] Measurements
const VIEW_COLOR MeasureColor = {255, 220, 0, "Measure"};
const VIEW_COLOR MeasureHoverColor = {0, 230, 255, "MeasureHover"};
const VIEW_COLOR ThinWallColor = {255, 120, 0, "ThinWall"};
// Yellow at the minimum through green to blue: none of them near the warning orange,
// the measurement yellow-orange lines or the cyan snap marker.
const VIEW_COLOR WallScaleColors[3] = {{235, 235, 0, "WallScaleMin"},
                                       {0, 190, 60, "WallScaleMid"},
                                       {40, 70, 255, "WallScaleTop"}};
const VIEW_COLOR NoWallColor = {150, 150, 150, "NoWall"};

// Non-finite thicknesses or those at or above MESH_NO_WALL are grey, and those below minimum are
// orange. Others follow a ramp from yellow at minimum, through green halfway, to blue at
// WALL_SCALE_TOP times minimum. Example: a quarter of the span gives s 0.5 and colour 118, 213,
// 30.
void WallThicknessColor(float t, float minimum, uint8_t rgb[3]) {
    const VIEW_COLOR* c = nullptr;
    if (!std::isfinite(t) || t >= MESH_NO_WALL) c = &NoWallColor;
    else if (t < minimum) c = &ThinWallColor;
    if (c) {
        rgb[0] = uint8_t(c->r), rgb[1] = uint8_t(c->g), rgb[2] = uint8_t(c->b);
        return;
    }
    const float span = (WALL_SCALE_TOP - 1.0f) * minimum;
    // A span of zero or less, such as a minimum of 0, sends every thickness at or above minimum to
    // the top colour.
    float s = span > 0.0f ? 2.0f * (t - minimum) / span : 2.0f;  // 0 at the minimum, 1 middle, 2 top
    s = std::min(2.0f, std::max(0.0f, s));
    // At s 2, k is 1 and f is 1, which gives exactly the top colour; k + 1 never passes index 2.
    const int k = s < 1.0f ? 0 : 1;
    const float f = s - float(k);
    const VIEW_COLOR& a = WallScaleColors[k];
    const VIEW_COLOR& b = WallScaleColors[k + 1];
    rgb[0] = uint8_t(std::lround(float(a.r) + f * float(b.r - a.r)));
    rgb[1] = uint8_t(std::lround(float(a.g) + f * float(b.g - a.g)));
    rgb[2] = uint8_t(std::lround(float(a.b) + f * float(b.b - a.b)));
}

namespace {

// The scene-to-clip matrix of the last display draw and its interior.
struct MEASURE_VIEW {
    // The view whose draw recorded this; MeasureViewRay refuses every other view.
    const VIEW_DATA* vd;
    float inverse[4][4];  // clip to scene
    // Interior size in pixels at that draw, used to map pixels to clip coordinates.
    int w, h;
};
// A single record shared by all views, overwritten by each successful draw. Zero-initialised, so
// rays fail before the first one.
MEASURE_VIEW measureView{};

// a * b in the row-vector convention (a acts first).
void MatMul(const float a[4][4], const float b[4][4], float out[4][4]) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            double s = 0;
            // Accumulated in double to reduce rounding in the sixteen dot products.
            for (int k = 0; k < 4; k++) s += double(a[i][k]) * b[k][j];
            out[i][j] = float(s);
        }
}

// General 4 x 4 inverse (cofactors); false when singular.
bool Invert4(const float m[4][4], float out[4][4]) {
    // Cofactors form the adjugate; the determinant is the expansion along the first row.
    double a[16], inv[16];
    for (int i = 0; i < 16; i++) a[i] = m[i / 4][i % 4];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The negated comparison also rejects a NaN determinant, which fabs(det) > 0 would not catch.
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
    for (int i = 0; i < 16; i++) out[i / 4][i % 4] = float(inv[i] / det);
    return true;
}

// The clip point (x, y, z, 1) back in the scene.
bool Unproject(const float inv[4][4], float x, float y, float z, float out[3]) {
    const float p[4] = {x, y, z, 1.0f};
    float r[4];
    // The row vector p times inv, matching the row-vector convention of MatMul.
    for (int j = 0; j < 4; j++) r[j] = p[0] * inv[0][j] + p[1] * inv[1][j] + p[2] * inv[2][j] + p[3] * inv[3][j];
    // A w of zero or NaN has no scene point, so the call fails instead of dividing.
    if (!(std::fabs(r[3]) > 0.0f)) return false;
    for (int k = 0; k < 3; k++) out[k] = r[k] / r[3];
    return true;
}

// A marker glyph at p (the character box starts there: the glyph sits just above and
// to the right of the point).
void Marker(const float p[3], const char* glyph) {
    // The point marks the exact spot; the glyph starts at the same position.
    gfx_bgnpoint();
    gfx_v3f(p);
    gfx_endpoint();
    gfx_cmov(p[0], p[1], p[2]);
    gfx_charstr(glyph);
}

}  // namespace

// First records the current viewing-then-projection matrix and its inverse for MeasureViewRay.
// Next it draws wall thickness fills, then each valid measurement with end markers and a label at
// its midpoint, and finally the first-point and hover markers.
void DrawMeasureMarks(WINDOW* win, VIEW_DATA* vd) {
    if (!vd) return;
    float projection[4][4], viewing[4][4], whole[4][4];
    // The matrix mode is saved and restored, so the caller's current mode is unchanged after
    // reading both matrices.
    const int mode = gfx_getmmode();
    gfx_mmode(GFX_MPROJECTION);
    gfx_getmatrix(projection);
    gfx_mmode(GFX_MVIEWING);
    gfx_getmatrix(viewing);
    gfx_mmode(mode);
    MatMul(viewing, projection, whole);
    // Without a window or with a singular matrix the previous record stays in place.
    if (win && Invert4(whole, measureView.inverse)) {
        measureView.vd = vd;
        measureView.w = win->inner.w;
        measureView.h = win->inner.h;
    }
    const DOC_MEASURE* m = vd->measure;
    // Returns only after the view is recorded, so rays keep working when there is nothing to draw.
    if (!m || (m->items.empty() && !m->first.obj && !m->hoverShown && !m->wallsShown)) return;
    const float mmPerUnit = viewConfig.units == UNITS_IN ? MM_PER_INCH : 1.0f;
    gfx_lmbind(GFX_LMODEL, 0);
    if (m->wallsShown) {
        // Every facet in its thickness colour, through its object's matrix; the
        // z-buffer sorts the fills among themselves only.
        gfx_zclear();
        SetZBufOn(vd);
        for (const MEASURE_WALLS& w : m->walls) {
            // Skips walls whose object is no longer in the document, and those whose thickness
            // count no longer matches its triangles.
            const STL_OBJ* s = DocIndexOf(vd, w.obj) >= 0 ? AsSTL(const_cast<OBJ_HEADER*>(w.obj)) : nullptr;
            if (!s || w.thickness.size() != size_t(s->triangleCount())) continue;
            float mat[4][4];
            ObjectMatrix(vd, w.obj, mat);
            uint8_t last[3] = {0, 0, 0};
            bool set = false;
            for (size_t f = 0; f < w.thickness.size(); f++) {
                // Removed or blanked facets are left out; facets beyond a short mark array are
                // drawn.
                if (s->marks.size() > f && (s->marks[f] & (MARK_REMOVED | MARK_BLANKED))) continue;
                uint8_t rgb[3];
                WallThicknessColor(w.thickness[f], m->wallMin, rgb);
                // The colour is sent only when it changes, which saves calls across runs of equal
                // thickness.
                if (!set || rgb[0] != last[0] || rgb[1] != last[1] || rgb[2] != last[2]) {
                    SETcolor(rgb[0], rgb[1], rgb[2], 1);
                    last[0] = rgb[0], last[1] = rgb[1], last[2] = rgb[2];
                    set = true;
                }
                float c[3][3];
                for (int k = 0; k < 3; k++) {
                    const VERTEX& v = s->vertices[3 * f + size_t(k)];
                    // Row-vector transform: row 3 of the object matrix carries the translation.
                    for (int j = 0; j < 3; j++) c[k][j] = mat[0][j] * v.x + mat[1][j] * v.y + mat[2][j] * v.z + mat[3][j];
                }
                gfx_polf(3, c);
            }
        }
        SetZBufOff(vd);
    }
    SETcolor(MeasureColor.r, MeasureColor.g, MeasureColor.b, 1);
    gfx_linewidth(2);
    for (const MEASURE_ITEM& it : m->items) {
        // Measurements whose points can no longer be found are skipped, not drawn at stale places.
        const MEASURE_RESULT r = MeasureCompute(vd, it);
        if (!r.valid) continue;
        gfx_bgnline();
        gfx_v3f(r.a);
        gfx_v3f(r.b);
        gfx_endline();
        Marker(r.a, "+");
        Marker(r.b, "+");
        const std::string label = MeasureLabel(r, it.kind, mmPerUnit);
        gfx_cmov((r.a[0] + r.b[0]) / 2, (r.a[1] + r.b[1]) / 2, (r.a[2] + r.b[2]) / 2);
        gfx_charstr(label.c_str());
    }
    SETcolor(MeasureHoverColor.r, MeasureHoverColor.g, MeasureHoverColor.b, 1);
    float p[3];
    if (m->first.obj && MeasurePointScene(vd, m->first, p)) Marker(p, "1");
    static const char* const snapGlyph[] = {"o", "-", "+"};  // face, edge, corner
    if (m->hoverShown && MeasurePointScene(vd, m->hover, p)) Marker(p, snapGlyph[m->hover.snap % 3]);
    // Restores the default width after the measurement lines were drawn at 2.
    gfx_linewidth(1);
}

// Turns an interior pixel into a scene ray from the near plane (clip z -1) to the far plane (clip
// z 1) of the last recorded draw. dir is not normalised; its length is the near-to-far distance.
bool MeasureViewRay(const VIEW_DATA* vd, int x, int y, float origin[3], float dir[3]) {
    if (!vd || measureView.vd != vd || measureView.w <= 0 || measureView.h <= 0) return false;
    // Interior pixels are y down; clip coordinates y up.
    const float cx = 2.0f * (float(x) + 0.5f) / float(measureView.w) - 1.0f;
    const float cy = 1.0f - 2.0f * (float(y) + 0.5f) / float(measureView.h);
    float farPoint[3];
    if (!Unproject(measureView.inverse, cx, cy, -1.0f, origin) || !Unproject(measureView.inverse, cx, cy, 1.0f, farPoint))
        return false;
    // Far minus near, so dir points away from the viewer.
    for (int k = 0; k < 3; k++) dir[k] = farPoint[k] - origin[k];
    return true;
}
