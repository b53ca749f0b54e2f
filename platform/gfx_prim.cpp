// gfx_prim.cpp - colour, line styles and fill patterns, and the primitives.
//
// Primitives issued a vertex at a time are collected into one array per kind (triangles,
// line segments, points) and drawn with glDrawArrays when the kind, the colour or any
// state changes; that keeps a mesh drawn triangle by triangle about as fast as one drawn
// from an array. Inside a pick bracket nothing reaches GL: primitives go to gfx_pick.cpp
// instead.

#include "platform/gfx_internal.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/tkerrors.h"

using namespace gfxi;

// [SECTION] Colour
void gfx_RGBcolor(int r, int g, int b) {
    auto c8 = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    D.colour = c8(r) | c8(g) << 8 | c8(b) << 16;
}

void gfx_cpack(uint32_t packed) { D.colour = packed & 0xFFFFFF; }

void gfx_color(int index) {
    if (index < 0 || index >= GFX_MAPSIZE) {
        EMF_REPORT(ERR_GFX_ARG, "index outside the colour map");
        return;
    }
    D.colour = D.cmap[index];
}

void gfx_mapcolor(int index, int r, int g, int b) {
    if (index < 0 || index >= GFX_MAPSIZE) {
        EMF_REPORT(ERR_GFX_ARG, "index outside the colour map");
        return;
    }
    auto c8 = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    D.cmap[index] = c8(r) | c8(g) << 8 | c8(b) << 16;
}

void gfx_getmcolor(int index, short* r, short* g, short* b) {
    uint32_t c = index >= 0 && index < GFX_MAPSIZE ? D.cmap[index] : 0;
    if (r) *r = (short)(c & 0xFF);
    if (g) *g = (short)((c >> 8) & 0xFF);
    if (b) *b = (short)((c >> 16) & 0xFF);
}

uint32_t gfx_getcolor() { return D.colour; }

// [SECTION] Line styles and patterns
void gfxi::ApplyLineStyle() {
    if (D.curStyle == 0) {
        glDisable(GL_LINE_STIPPLE);
    } else {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, D.lstyle[D.curStyle]);
    }
}

void gfxi::ApplyPattern() {
    if (D.curPattern == 0) {
        glDisable(GL_POLYGON_STIPPLE);
    } else {
        glEnable(GL_POLYGON_STIPPLE);
        glPolygonStipple(D.patterns[D.curPattern].stipple);
    }
}

void gfx_linewidth(int pixels) {
    if (pixels < 1 || pixels > 10) {
        EMF_REPORT(ERR_GFX_ARG, "1 to 10 pixels");
        return;
    }
    if (pixels == D.lwidth) return;
    gfxFlushBatch();
    D.lwidth = pixels;
    if (D.glReady) glLineWidth((float)pixels);
}

int gfx_getlwidth() { return D.lwidth; }

void gfx_deflinestyle(int n, uint16_t pattern) {
    if (n < 1 || n >= GFX_MAXLINESTYLE) {
        EMF_REPORT(ERR_GFX_ARG, "style 1..255");
        return;
    }
    gfxFlushBatch();
    D.lstyle[n] = pattern;
    D.lstyleDefined[n] = 1;
    if (D.glReady && D.curStyle == n) ApplyLineStyle();
}

void gfx_setlinestyle(int n) {
    if (n < 0 || n >= GFX_MAXLINESTYLE || (n && !D.lstyleDefined[n])) {
        EMF_REPORT(ERR_GFX_ARG, "style not defined");
        return;
    }
    if (n == D.curStyle) return;
    gfxFlushBatch();
    D.curStyle = n;
    if (D.glReady) ApplyLineStyle();
}

void gfx_defpattern(int n, int size, const uint16_t* bits) {
    if (n < 1 || n >= GFX_MAXPATTERN || (size != 16 && size != 32) || !bits) {
        EMF_REPORT(ERR_GFX_ARG, "pattern 1..255 of size 16 or 32");
        return;
    }
    gfxFlushBatch();
    Pattern& p = D.patterns[n];
    for (int row = 0; row < 32; row++) {
        uint16_t left, right;
        if (size == 16) left = right = bits[row % 16];
        else {
            left = bits[2 * row];
            right = bits[2 * row + 1];
        }
        p.stipple[4 * row + 0] = (uint8_t)(left >> 8);
        p.stipple[4 * row + 1] = (uint8_t)(left & 0xFF);
        p.stipple[4 * row + 2] = (uint8_t)(right >> 8);
        p.stipple[4 * row + 3] = (uint8_t)(right & 0xFF);
    }
    p.defined = 1;
    if (D.glReady && D.curPattern == n) ApplyPattern();
}

void gfx_setpattern(int n) {
    if (n < 0 || n >= GFX_MAXPATTERN || (n && !D.patterns[n].defined)) {
        EMF_REPORT(ERR_GFX_ARG, "pattern not defined");
        return;
    }
    if (n == D.curPattern) return;
    gfxFlushBatch();
    D.curPattern = n;
    if (D.glReady) ApplyPattern();
}

int gfx_getpattern() { return D.curPattern; }

// [SECTION] Collected primitives
void gfxFlushBatch() {
    if (D.batch.empty() && D.endpoints.empty()) return;
    if (!D.glReady) {
        D.batch.clear();
        D.endpoints.clear();
        return;
    }
    SyncGL();
    MarkDrawn();
    SetGLColour(D.batchColour);
    if (!D.batch.empty()) {
        GLenum mode = D.batchKind == B_TRIS ? GL_TRIANGLES : D.batchKind == B_LINES ? GL_LINES
                                                                                     : GL_POINTS;
        glVertexPointer(3, GL_FLOAT, sizeof(BatchVert), D.batch[0].p);
        glNormalPointer(GL_FLOAT, sizeof(BatchVert), D.batch[0].n);
        glDrawArrays(mode, 0, (GLsizei)D.batch.size());
        D.batch.clear();
    }
    if (!D.endpoints.empty()) {
        glPointSize((float)D.lwidth);
        glVertexPointer(3, GL_FLOAT, sizeof(BatchVert), D.endpoints[0].p);
        glNormalPointer(GL_FLOAT, sizeof(BatchVert), D.endpoints[0].n);
        glDrawArrays(GL_POINTS, 0, (GLsizei)D.endpoints.size());
        glPointSize(1.0f);
        D.endpoints.clear();
    }
}

// Makes room in the batch for primitives of `kind` in the current colour.
static inline void StartBatch(BatchKind kind, size_t need) {
    if (D.batchKind != kind || D.batchColour != D.colour || D.batch.size() + need > kBatchMax) {
        gfxFlushBatch();
        D.batchKind = kind;
        D.batchColour = D.colour;
    }
}

static inline BatchVert MakeVert(float x, float y, float z) {
    BatchVert v;
    v.p[0] = x;
    v.p[1] = y;
    v.p[2] = z;
    v.n[0] = D.normal[0];
    v.n[1] = D.normal[1];
    v.n[2] = D.normal[2];
    return v;
}

static inline void PushTri(const BatchVert& a, const BatchVert& b, const BatchVert& c) {
    StartBatch(B_TRIS, 3);
    D.batch.push_back(a);
    D.batch.push_back(b);
    D.batch.push_back(c);
}

static inline void PushSeg(const BatchVert& a, const BatchVert& b) {
    StartBatch(B_LINES, 2);
    D.batch.push_back(a);
    D.batch.push_back(b);
}

// The pixel of a line's vertex. GL's rules leave out one end of each segment, and which
// end depends on the renderer and the direction (llvmpipe drops the first pixel of a
// segment going down the screen), so every vertex pixel of a line is drawn as a point:
// lines then cover both end points and every corner, whatever the direction.
static inline void PushEndpoint(const BatchVert& a) {
    StartBatch(B_LINES, 0);
    D.endpoints.push_back(a);
}

// A whole polyline drawn at once, for line styles, whose pattern must run on along it.
static void DrawStyledLine(const std::vector<BatchVert>& v, int closed) {
    if (v.size() < 2 || !D.glReady) return;
    gfxFlushBatch();
    SyncGL();
    MarkDrawn();
    SetGLColour(D.colour);
    glVertexPointer(3, GL_FLOAT, sizeof(BatchVert), v[0].p);
    glNormalPointer(GL_FLOAT, sizeof(BatchVert), v[0].n);
    glDrawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, 0, (GLsizei)v.size());
    glPointSize((float)D.lwidth);  // the vertex pixels, as for plain lines
    glDrawArrays(GL_POINTS, 0, (GLsizei)v.size());
    glPointSize(1.0f);
}

// [SECTION] Primitive brackets and vertices
static void Begin(PrimKind k, const char* func) {
    if (D.prim != P_NONE) GFX_REPORT_AS(func, ERR_GFX_ARG, "begun inside another primitive");
    D.prim = k;
    D.primCount = 0;
    D.primVerts.clear();
    D.collect = gfxPicking() || ((k == P_LINE || k == P_CLOSEDLINE) && D.curStyle != 0);
}

static void End(PrimKind k, const char* func) {
    if (D.prim != k) {
        if (D.prim != P_NONE || k != P_NONE)
            GFX_REPORT_AS(func, ERR_GFX_ARG, "no primitive of this kind was begun");
        D.prim = P_NONE;
        return;
    }
    D.prim = P_NONE;
    if (D.collect) {
        const std::vector<BatchVert>& v = D.primVerts;
        size_t n = v.size();
        if (gfxPicking()) {
            if (k == P_POINT) {
                for (size_t i = 0; i < n; i++) gfxPickPoint(v[i].p);
            } else if (k == P_POLYGON) {
                std::vector<float>& pts = D.scratch;  // picking runs polygon after polygon
                pts.resize(3 * n);
                for (size_t i = 0; i < n; i++) memcpy(&pts[3 * i], v[i].p, sizeof v[i].p);
                if (n) gfxPickPolygon((int)n, reinterpret_cast<const float(*)[3]>(pts.data()));
            } else {
                for (size_t i = 1; i < n; i++) gfxPickSegment(v[i - 1].p, v[i].p);
                if (k == P_CLOSEDLINE && n > 2) gfxPickSegment(v[n - 1].p, v[0].p);
                if (n == 1) gfxPickPoint(v[0].p);
            }
        } else {
            DrawStyledLine(v, k == P_CLOSEDLINE);
        }
        D.primVerts.clear();
        return;
    }
    if (k == P_CLOSEDLINE && D.primCount >= 3) PushSeg(D.prev, D.first);
}

static inline void Vertex(float x, float y, float z) {
    if (D.prim == P_NONE) return;
    if (D.collect) {
        if (D.primVerts.size() < kPrimMax) D.primVerts.push_back(MakeVert(x, y, z));
        return;
    }
    BatchVert v = MakeVert(x, y, z);
    switch (D.prim) {
    case P_POINT:
        StartBatch(B_POINTS, 1);
        D.batch.push_back(v);
        break;
    case P_LINE:
    case P_CLOSEDLINE:
        if (D.primCount == 0) D.first = v;
        else PushSeg(D.prev, v);
        PushEndpoint(v);
        break;
    case P_POLYGON:
        // Convex polygons as a fan; each triangle takes the colour current at its last
        // vertex, the one flat shading uses.
        if (D.primCount == 0) D.first = v;
        else if (D.primCount >= 2) PushTri(D.first, D.prev, v);
        break;
    default:
        break;
    }
    D.prev = v;
    D.primCount++;
}

void gfx_bgnpoint() { Begin(P_POINT, __func__); }
void gfx_endpoint() { End(P_POINT, __func__); }
void gfx_bgnline() { Begin(P_LINE, __func__); }
void gfx_endline() { End(P_LINE, __func__); }
void gfx_bgnclosedline() { Begin(P_CLOSEDLINE, __func__); }
void gfx_endclosedline() { End(P_CLOSEDLINE, __func__); }
void gfx_bgnpolygon() { Begin(P_POLYGON, __func__); }
void gfx_endpolygon() { End(P_POLYGON, __func__); }

void gfx_v2i(const int v[2]) { Vertex((float)v[0], (float)v[1], 0.0f); }
void gfx_v3f(const float v[3]) { Vertex(v[0], v[1], v[2]); }

void gfx_normal(const float n[3]) {
    D.normal[0] = n[0];
    D.normal[1] = n[1];
    D.normal[2] = n[2];
}

// Shapes drawn whole cannot go inside a bgn/end bracket; `func` is the entry point.
static int InsidePrimitive(const char* func) {
    if (D.prim == P_NONE) return 0;
    GFX_REPORT_AS(func, ERR_GFX_ARG, "called inside a primitive bracket");
    return 1;
}

void gfx_polf(int n, const float v[][3]) {
    if (n < 1 || !v || InsidePrimitive(__func__)) return;
    if (gfxPicking()) {
        gfxPickPolygon(n, v);
        return;
    }
    Begin(P_POLYGON, __func__);
    for (int i = 0; i < n; i++) Vertex(v[i][0], v[i][1], v[i][2]);
    End(P_POLYGON, __func__);
}

void gfx_poly(int n, const float v[][3]) {
    if (n < 1 || !v || InsidePrimitive(__func__)) return;
    Begin(P_CLOSEDLINE, __func__);
    for (int i = 0; i < n; i++) Vertex(v[i][0], v[i][1], v[i][2]);
    End(P_CLOSEDLINE, __func__);
}

// Rectangles address pixels: integer corners are pixel centres (one unit per pixel), so
// the filled area reaches half a unit beyond them.
void gfx_rectfi(int x1, int y1, int x2, int y2) {
    if (InsidePrimitive(__func__)) return;
    float xa = (float)std::min(x1, x2) - 0.5f, xb = (float)std::max(x1, x2) + 0.5f;
    float ya = (float)std::min(y1, y2) - 0.5f, yb = (float)std::max(y1, y2) + 0.5f;
    Begin(P_POLYGON, __func__);
    Vertex(xa, ya, 0);
    Vertex(xb, ya, 0);
    Vertex(xb, yb, 0);
    Vertex(xa, yb, 0);
    End(P_POLYGON, __func__);
}

void gfx_recti(int x1, int y1, int x2, int y2) {
    if (InsidePrimitive(__func__)) return;
    if (x1 == x2 || y1 == y2) {  // a one-pixel-wide rectangle is a line
        Begin(P_LINE, __func__);
        Vertex((float)x1, (float)y1, 0);
        Vertex((float)x2, (float)y2, 0);
        End(P_LINE, __func__);
        return;
    }
    Begin(P_CLOSEDLINE, __func__);
    Vertex((float)x1, (float)y1, 0);
    Vertex((float)x2, (float)y1, 0);
    Vertex((float)x2, (float)y2, 0);
    Vertex((float)x1, (float)y2, 0);
    End(P_CLOSEDLINE, __func__);
}

void gfx_move2i(int x, int y) {
    D.cpx = (float)x;
    D.cpy = (float)y;
}

void gfx_draw2i(int x, int y) {
    if (InsidePrimitive(__func__)) return;
    Begin(P_LINE, __func__);
    Vertex(D.cpx, D.cpy, 0);
    Vertex((float)x, (float)y, 0);
    End(P_LINE, __func__);
    D.cpx = (float)x;
    D.cpy = (float)y;
}

// Segments for a circle of radius r (in drawing units, taken as pixels): about two
// pixels of arc per segment.
static int CircleSegments(float r) {
    int n = (int)(3.14159265f * std::fabs(r)) + 8;
    return n < 12 ? 12 : n > 512 ? 512 : n;
}

static void Circle(float x, float y, float r, PrimKind k, const char* func) {
    if (r < 0 || InsidePrimitive(func)) return;
    int n = CircleSegments(r);
    Begin(k, func);
    for (int i = 0; i < n; i++) {
        double a = 2.0 * 3.14159265358979323846 * i / n;
        Vertex(x + r * (float)std::cos(a), y + r * (float)std::sin(a), 0);
    }
    End(k, func);
}

void gfx_circ(float x, float y, float r) { Circle(x, y, r, P_CLOSEDLINE, __func__); }
void gfx_circf(float x, float y, float r) { Circle(x, y, r, P_POLYGON, __func__); }

void gfx_trianglearray(int n, const float v[][3], const float normals[][3],
                       const uint8_t* marks, uint8_t skipMask, int firstName) {
    if (n <= 0 || !v || InsidePrimitive(__func__)) return;
    if (gfxPicking()) {
        gfxPickTriangleArray(n, v, marks, skipMask, firstName);
        return;
    }
    if (!D.glReady) return;
    for (int i = 0; i < n; i++) {
        if (marks && (marks[i] & skipMask)) continue;
        StartBatch(B_TRIS, 3);
        if (normals) {
            D.normal[0] = normals[i][0];
            D.normal[1] = normals[i][1];
            D.normal[2] = normals[i][2];
        }
        size_t at = D.batch.size();
        D.batch.resize(at + 3);
        BatchVert* b = &D.batch[at];
        for (int k = 0; k < 3; k++) {
            const float* p = v[3 * i + k];
            b[k].p[0] = p[0];
            b[k].p[1] = p[1];
            b[k].p[2] = p[2];
            b[k].n[0] = D.normal[0];
            b[k].n[1] = D.normal[1];
            b[k].n[2] = D.normal[2];
        }
    }
}

// OpenGL's line rules give a segment from p to q other end pixels than one from q to p.
// Each segment is drawn from its lower end (x, then y, then z) so that an edge two
// triangles share looks the same whichever draws it, and a list of the shared edges
// drawn once the same way (gfx_drawlinebuffer) gives the same pixels.
static inline void AddSegment(std::vector<float>& seg, const float* p, const float* q) {
    if (gfx_lowerpoint(q, p)) std::swap(p, q);
    const float e[6] = {p[0], p[1], p[2], q[0], q[1], q[2]};
    seg.insert(seg.end(), e, e + 6);
}

void gfxi::BeginPlainLines() {
    gfxFlushBatch();
    SyncGL();
    MarkDrawn();
    SetGLColour(D.colour);
    glDisableClientState(GL_NORMAL_ARRAY);
    glNormal3f(D.normal[0], D.normal[1], D.normal[2]);
}

void gfxi::EndPlainLines() { glEnableClientState(GL_NORMAL_ARRAY); }

void gfx_triangleoutlines(int n, const float v[][3], const uint8_t* marks, uint8_t skipMask,
                          int step) {
    if (n <= 0 || !v || InsidePrimitive(__func__)) return;
    if (step < 1) step = 1;
    if (gfxPicking() || D.curStyle != 0) {
        // Picking tests segments, and a line style's pattern runs on around each outline.
        for (int i = 0; i < n; i += step) {
            if (marks && (marks[i] & skipMask)) continue;
            gfx_poly(3, v + 3 * size_t(i));
        }
        return;
    }
    if (!D.glReady) return;
    // Plain segments from the caller's vertices. Chunks keep the copy small and in cache.
    BeginPlainLines();
    if (FineLinesOn()) {
        // Short segments as their pixels, the others as lines (gfx_finelines).
        FinePixels pixels;
        std::vector<float>& seg = D.scratch;
        const FineView view = CurrentFineView();
        if (SplitTriangleOutlines(view, n, v, marks, skipMask, step, &seg, &pixels)) {
            if (!seg.empty()) {
                glVertexPointer(3, GL_FLOAT, 0, seg.data());
                glDrawArrays(GL_LINES, 0, GLsizei(seg.size() / 3));
            }
            std::vector<float> centres;
            pixels.Collect(&centres);
            DrawFinePixels(view, centres);
            seg.clear();
            EndPlainLines();
            return;
        }
    }
    std::vector<float>& seg = D.scratch;  // big meshes are drawn again and again
    const size_t kChunk = 18 * 8192;  // floats of 8192 triangles' segments
    seg.clear();
    seg.reserve(kChunk);
    auto drawChunk = [&seg] {
        if (seg.empty()) return;
        glVertexPointer(3, GL_FLOAT, 0, seg.data());
        glDrawArrays(GL_LINES, 0, GLsizei(seg.size() / 3));
        seg.clear();
    };
    for (int i = 0; i < n; i += step) {
        if (marks && (marks[i] & skipMask)) continue;
        const float* a = v[3 * size_t(i)];
        const float* b = a + 3;
        const float* c = a + 6;
        AddSegment(seg, a, b);
        AddSegment(seg, b, c);
        AddSegment(seg, c, a);
        if (seg.size() >= kChunk) drawChunk();
    }
    drawChunk();
    EndPlainLines();
}
