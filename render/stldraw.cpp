// stldraw.cpp - STL outlines, flat faces, normals, selected and hit triangles,
// triangle and hole picking.
#include "render/stldraw.h"

#include <cmath>
#include <cstring>

#include "toolkit/colors.h"
#include "render/drawview.h"
#include "render/overlays.h"
#include "platform/gfx.h"
#include "render/refgeom.h"
#include "render/stledges.h"
#include "render/viewcolor.h"

static void MarkTriVertecies(const VERTEX* a, const VERTEX* b, const VERTEX* c);

// [SECTION] Helpers
static int ObjColor(const STL_OBJ* obj) { return obj->color < 0 ? 0 : obj->color; }
static int ObjHilite(const STL_OBJ* obj) { return (obj->head.flags & OBJF_HILITE) ? 1 : 0; }

// Triangles the arrays really hold: a mesh whose normal or mark array came up short
// (a half-built object) is drawn without them rather than read past their ends.
static int TriCount(const STL_OBJ* obj) { return int(obj->vertices.size() / 3); }
static const uint8_t* MarksOf(const STL_OBJ* obj) {
    return obj->marks.size() >= obj->vertices.size() / 3 ? obj->marks.data() : nullptr;
}
static uint8_t MarkAt(const STL_OBJ* obj, int t) {
    return size_t(t) < obj->marks.size() ? obj->marks[size_t(t)] : 0;
}

// One closed outline per triangle (the layer's single-call form of bgnclosedline,
// three v3f, endclosedline: outline mode issues millions of these).
static void ClosedTri(const VERTEX* v) { gfx_poly(3, reinterpret_cast<const float(*)[3]>(v)); }

static void Segment(const float* a, const float* b) {
    gfx_bgnline();
    gfx_v3f(a);
    gfx_v3f(b);
    gfx_endline();
}

// Outlines and labels are drawn unlit: the flat-shading light is bound for the whole
// object, and lit lines would take the material's colour instead of the highlight.
static void LightingOffForLines() { gfx_lmbind(GFX_LMODEL, 0); }


// [SECTION] Display modes
void DrawSTLObjHoles(VIEW_DATA* vd, STL_OBJ* obj) {
    LightingOffForLines();  // the openings show in their vent and drain colours
    DrawDrainOpenings(vd, obj);
}

static void DrawSTLSelectedTris(STL_OBJ* obj) {
    if (!obj || obj->selectedCount < 1) return;
    SetViewColor(ObjColor(obj), 1);
    gfx_linewidth(1);
    const int n = TriCount(obj);
    const size_t marks = obj->marks.size();
    for (int t = 0; t < n && size_t(t) < marks; t++) {
        if (!(obj->marks[size_t(t)] & MARK_SELECTED)) continue;
        const VERTEX* v = &obj->vertices[size_t(3 * t)];
        ClosedTri(v);
        MarkTriVertecies(&v[0], &v[1], &v[2]);
    }
}

void DrawSTLObjVectors(WINDOW*, VIEW_DATA* vd, STL_OBJ* obj) {
    LightingOffForLines();
    SetViewColor(ObjColor(obj), ObjHilite(obj));
    int step = 1;
    if ((vd->displayFlags & DF_STEP) && vd->triangleStep > 1) step = vd->triangleStep;
    // Selected triangles are left out here: DrawSTLSelectedTris outlines them next.
    // Shared edges come from the edge buffers once their background join is done.
    if (DrawSTLOutlineEdges(obj, step) != 0) {
        gfx_triangleoutlines(TriCount(obj), reinterpret_cast<const float(*)[3]>(obj->vertices.data()),
                             MarksOf(obj), MARK_SELECTED | STL_HIDDEN_MARKS, step);
        StartSTLOutlineEdges(obj, step);
    }
    DrawSTLSelectedTris(obj);
    SetViewColor(ObjColor(obj), ObjHilite(obj));
    DrawDrainTriangles(vd, obj);
    DrawSTLObjHoles(vd, obj);
}

void DrawSTLObjFlat(WINDOW*, VIEW_DATA* vd, STL_OBJ* obj) {
    SetViewColor(ObjColor(obj), ObjHilite(obj));
    gfx_zbuffer(1);
    gfx_shademodel(GFX_FLAT);
    gfx_mmode(GFX_MVIEWING);
    const int n = TriCount(obj);
    const float(*normals)[3] = obj->normals.size() >= size_t(n)
                                   ? reinterpret_cast<const float(*)[3]>(obj->normals.data())
                                   : nullptr;
    // Selected triangles are filled too; only removed and blanked ones are left out.
    gfx_trianglearray(n, reinterpret_cast<const float(*)[3]>(obj->vertices.data()), normals,
                      MarksOf(obj), STL_HIDDEN_MARKS, 0);
    LightingOffForLines();
    DrawSTLSelectedTris(obj);
    DrawSTLObjHoles(vd, obj);
}

void DrawSTLObjNormals(WINDOW*, VIEW_DATA* vd, STL_OBJ* obj) {
    const EXTENTS* e = vd->current ? &vd->current->extents : &vd->bounds;
    const double len = double(GetExtentsRange(e)) * double(vd->normalScale);
    const float s = float(len / 20.0);
    const bool outlines = !(vd->displayFlags & (DF_VECTORS | DF_LIGHTING | DF_HOLES_ONLY));
    LightingOffForLines();
    const int n = TriCount(obj);
    const bool haveNormals = obj->normals.size() >= size_t(n);
    for (int t = 0; t < n; t++) {
        const VERTEX* v = &obj->vertices[size_t(3 * t)];
        float g[3];
        for (int k = 0; k < 3; k++) g[k] = ((&v[0].x)[k] + (&v[1].x)[k] + (&v[2].x)[k]) / 3.0f;
        if (haveNormals) {
            const NORMAL& nm = obj->normals[size_t(t)];
            const float tip[3] = {g[0] + nm.x * s, g[1] + nm.y * s, g[2] + nm.z * s};
            Segment(g, tip);
        }
        for (int c = 0; c < 3; c++) {
            const float* p = &v[c].x;
            const float half[3] = {g[0] + (p[0] - g[0]) / 2, g[1] + (p[1] - g[1]) / 2,
                                   g[2] + (p[2] - g[2]) / 2};
            Segment(g, half);
        }
        if (outlines) ClosedTri(v);
    }
    if (outlines) DrawSTLSelectedTris(obj);
}

void DrawHitTriangle(VIEW_DATA* vd, STL_OBJ* obj, int t) {
    if (obj && t >= 0 && t < TriCount(obj)) {
        LightingOffForLines();
        const bool selected = MarkAt(obj, t) & MARK_SELECTED;
        SetViewColor(ObjColor(obj), selected ? 1 : ObjHilite(obj));
        gfx_linewidth(2);
        const VERTEX* v = &obj->vertices[size_t(3 * t)];
        ClosedTri(v);
        // A deselected triangle's labels are drawn in black over the old ones.
        if (!selected) SETcolor(0, 0, 0, 2);
        MarkTriVertecies(&v[0], &v[1], &v[2]);
    }
    vd->displayFlags &= ~uint32_t(DF_HIT_TRIANGLE);
    vd->hitObject = nullptr;
    gfx_linewidth(1);
}

// [SECTION] Corner labels
// Draws a leader line from r a tenth of the way towards the midpoint of p and q and
// returns its end, where the label goes.
static VERTEX FindTriMarkerPos(const VERTEX* p, const VERTEX* q, const VERTEX* r) {
    const float* pp = &p->x;
    const float* qq = &q->x;
    const float* rr = &r->x;
    float s[3];
    for (int k = 0; k < 3; k++) {
        double half = std::fabs(double(pp[k]) - double(qq[k])) / 2.0;
        double m = pp[k] <= qq[k] ? pp[k] + half : pp[k] - half;
        s[k] = float(rr[k] + (m - rr[k]) / 10.0);
    }
    Segment(rr, s);
    return VERTEX{s[0], s[1], s[2]};
}

// The three corner labels: "(A)" beside c, "(B)" beside a, "(C)" beside b.
static void MarkTriVertecies(const VERTEX* a, const VERTEX* b, const VERTEX* c) {
    static const char* const labels[3] = {"(A)", "(B)", "(C)"};
    const VERTEX* order[3][3] = {{a, b, c}, {b, c, a}, {c, a, b}};
    for (int i = 0; i < 3; i++) {
        VERTEX s = FindTriMarkerPos(order[i][0], order[i][1], order[i][2]);
        gfx_cmov(s.x, s.y, s.z);
        gfx_charstr(labels[i]);
    }
}

// [SECTION] Picking
// The best hit of the current triangle pick, kept across the per-object calls.
static struct {
    STL_OBJ* obj;
    float depth;
    int index;  // 3 x triangle of the best vertex; -1 = none yet
} triPick = {nullptr, 0.0f, -1};

static void SetPickValuators(int mouseX, int mouseY) {
    gfx_setvaluator(GFX_MOUSEX, mouseX, 0, 10000);
    gfx_setvaluator(GFX_MOUSEY, mouseY, 0, 10000);
}

// The name on top of each complete hit record, in record order.
template <typename F>
static void ForEachHitName(const short* buf, long hits, F f) {
    if (hits < 0) hits = -hits;  // overflow: the records that fit are complete
    long pos = 0;
    for (long h = 0; h < hits && pos < STL_PICK_BUFFER; h++) {
        int count = buf[pos];
        if (count < 1 || pos + count >= STL_PICK_BUFFER) break;
        f(uint16_t(buf[pos + count]));
        pos += 1 + count;
    }
}

void DrawSTLTriPick(WINDOW*, VIEW_DATA* vd, STL_OBJ* obj, int mouseX, int mouseY, char first,
                    char last) {
    float m[4][4];
    gfx_getmatrix(m);
    gfx_picksize(2, 2);
    if (first) {
        triPick.obj = nullptr;
        triPick.index = -1;
    }
    const int n = TriCount(obj);
    const uint8_t* marks = MarksOf(obj);
    const float(*verts)[3] = reinterpret_cast<const float(*)[3]>(obj->vertices.data());
    short buf[STL_PICK_BUFFER];
    for (int start = 0; start < n; start += STL_PICK_BATCH) {
        const int count = n - start < STL_PICK_BATCH ? n - start : STL_PICK_BATCH;
        memset(buf, 0, sizeof buf);
        gfx_initnames();
        SetPickValuators(mouseX, mouseY);
        gfx_pick(buf, STL_PICK_BUFFER);
        gfx_loadmatrix(m);
        // Removed and blanked triangles could never be taken, so they are not drawn.
        gfx_trianglearray(count, verts + 3 * size_t(start), nullptr, marks ? marks + start : nullptr,
                          STL_HIDDEN_MARKS, 0);
        long hits = gfx_endpick(buf);
        ForEachHitName(buf, hits, [&](int name) {
            if (name >= count) return;
            const int t = start + name;
            if (MarkAt(obj, t) & STL_HIDDEN_MARKS) return;
            for (int k = 0; k < 3; k++) {
                const VERTEX& v = obj->vertices[size_t(3 * t + k)];
                float depth = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2];
                if (triPick.index < 0 || depth < triPick.depth) {
                    triPick.obj = obj;
                    triPick.depth = depth;
                    triPick.index = 3 * t;
                }
            }
        });
    }
    gfx_loadmatrix(m);

    if (!last || triPick.index < 0 || !triPick.obj) return;
    STL_OBJ* best = triPick.obj;
    const int t = triPick.index / 3;
    if (size_t(t) >= best->marks.size()) return;
    best->marks[size_t(t)] ^= MARK_SELECTED;
    if (best->marks[size_t(t)] & MARK_SELECTED) {
        best->lastPicked = t;
        best->selectedCount++;
    } else if (best->selectedCount > 0) {
        best->selectedCount--;
    }
    vd->hitTriangle = t;
    vd->hitObject = &best->head;
    vd->displayFlags |= DF_HIT_TRIANGLE;
}

// The openings hit by the hole picks since the last TakeDrainPicks.
static std::vector<DRAIN_PICK> drainPicks;

void DrawSTLHolePick(WINDOW*, VIEW_DATA* vd, STL_OBJ* obj, int mouseX, int mouseY, char, char) {
    float m[4][4];
    gfx_getmatrix(m);
    gfx_picksize(2, 2);
    short buf[STL_PICK_BUFFER];
    memset(buf, 0, sizeof buf);
    gfx_initnames();
    SetPickValuators(mouseX, mouseY);
    gfx_pick(buf, STL_PICK_BUFFER);
    gfx_loadmatrix(m);
    DrawDrainPickNames(obj->drains);
    long hits = gfx_endpick(buf);
    bool done = false;
    ForEachHitName(buf, hits, [&](int name) {
        if (done) return;
        done = true;
        drainPicks.push_back(DRAIN_PICK{obj, name});
    });
    vd->displayFlags |= DF_HOLES_ONLY;
}

std::vector<DRAIN_PICK> TakeDrainPicks() {
    std::vector<DRAIN_PICK> picks;
    picks.swap(drainPicks);
    return picks;
}
